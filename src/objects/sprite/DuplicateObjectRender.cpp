// How a duplicate turns its source into pictures: its own time line (speed, loop modes, backwards
// play), the preparation of its image for each source type, the fitting of a source picture into
// its rectangle and its drawing on the canvas.
#include <algorithm>
#include <cmath>

#include "base/resources/ResourceStore.h"
#include "base/streams/MemoryStream.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/MediaObjectCommon.h"
#include "model/objectbase/ObjectRendering.h"
#include "objects/sprite/DuplicateObject.h"
#include "objects/sprite/DuplicateSource.h"
#include "objects/sprite/SpriteObject.h"
#include "platform/win/Log.h"

namespace {

// One whole pixel in the fixed-point rectangles, which keep 12 fraction bits. A width of 200 *
// 4096 is 200 pixels, and the shifts by 12 below drop the fraction.
constexpr std::int32_t kWhole = 4096;
// Bit in the picture flags saying that the pixels were written anew in this preparation. An image
// duplicate also reads it from its source, to learn that its own scaled copy is out of date.
constexpr std::uint32_t kRedraw = 4;
// MapSourceFrame's answer when the source has no length to wrap in: the placeholder is shown.
constexpr int kShowPlaceholder = -2;

// Pixels may live in memory or in a texture, where -1 stands for no texture. Testing the memory
// pointer alone would treat a texture image as empty.
bool HoldsPixels(const CBufferedImage& image) {
    return image.Pixels() != nullptr || image.TextureId() != -1;
}

// A colorref has red in its lowest byte, while the image wants blue there, so the two change
// places and alpha is set to full: 0x112233 becomes 0xFF332211.
std::uint32_t OpaqueArgb(std::uint32_t colorref) {
    const std::uint32_t r = colorref & 0xFF, g = (colorref >> 8) & 0xFF,
                        b = (colorref >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

} // namespace

// The first call loads the picture and later calls return the same image, which is never freed, so
// callers must not release it. If the resource is missing the image comes back empty but not null,
// which is why callers test Pixels() as well as the pointer.
const CBufferedImage* CDuplicateObject::GetPlaceholderPicture() {
    static const CBufferedImage* picture = [] {
        auto* image = new CBufferedImage();
        if (auto bytes =
                qc::resources::ResourceStore::Program().Load("PNG", "animationframe_obj")) {
            auto stream = MemoryStream::Create(std::move(*bytes));
            if (!image->LoadFromStream(false, stream.get()))
                QC_LOG_ERROR("The duplicate's placeholder picture is not decoded");
        }
        return image;
    }();
    return picture;
}

FixedRect CDuplicateObject::FitToAspect(const FixedRect& target, std::int32_t w, std::int32_t h) {
    return FitFrameIntoRect(target, w, h);
}

// ---- time ---------------------------------------------------------------------------------------

double CDuplicateObject::GetSpeedRatio() const {
    // The result is the number of source frames passed for one frame of the duplicate. In the fit
    // mode it is the copy's length over the duplicate's, so 10 frames spread over 100 give 0.1.
    // Otherwise Reframing is a percentage, and 200 gives 2.0.
    const CBaseObject* copy = GetSourceCopy();
    if (m_Settings.LoopMode == kLoopFit && m_Settings.SourceType != kDuplicateImage && copy &&
        GetDuration() > 0) {
        const IProject* project = GetProject();
        // The frame rate serves just to reject a copy with practically no length in seconds, which
        // falls back to Reframing. The value 25 prevents a division by zero when there is no
        // project or no rate.
        const double rate = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
        if (copy->GetDuration() / rate > 0.00001)
            return double(copy->GetDuration()) / double(GetDuration());
    }
    return m_Settings.Reframing / 100.0;
}

// Turns a frame counted from the duplicate's start into a source frame. The order matters: speed
// first, then wrapping, then mirroring, then the end check. At 200 percent in repeat mode, local 7
// of a 10-frame source gives 14 and then 4. A result of -1 means that nothing is shown.
int CDuplicateObject::MapSourceFrame(int local, int duration) const {
    std::int64_t f = std::llround(GetSpeedRatio() * local);
    if (m_Settings.LoopMode == kLoopRepeat) {
        // A source without length cannot be wrapped: its placeholder is shown.
        if (duration <= 0)
            return kShowPlaceholder;
        // The C++ remainder keeps the sign of the dividend, so a frame before the start needs the
        // extra step: -3 in a source of 10 frames stays -3 and then becomes 7.
        f %= duration;
        if (f < 0)
            f += duration;
    }
    // Mirrors the frame within the source: with 10 frames, 3 becomes 6 and 0 becomes 9. Past the
    // end the mirrored number would be negative, so it is raised to 0.
    if (m_Settings.PlayingBackwards == 1)
        f = std::max<std::int64_t>(0, std::int64_t(duration) - f - 1);
    // In the hold mode, frame 25 of a 10-frame source becomes 9. A source of zero length has no
    // last frame to hold, so it gives -1 in that mode too.
    if (f >= duration) {
        if (m_Settings.LoopMode == kLoopHoldLast && duration > 0)
            return duration - 1;
        return -1;
    }
    return int(f);
}

// ---- preparation --------------------------------------------------------------------------------

void CDuplicateObject::PlaceholderInto(const FixedRect& target) {
    CBufferedImage& image = GetBufferedImage();
    const CBufferedImage* picture = GetPlaceholderPicture();
    // Without a decoded placeholder the duplicate gets an empty picture of zero size, so that no
    // earlier image stays prepared.
    if (!picture || !picture->Pixels()) {
        image.Release();
        SetPreparedPicture({&image, 0, 0, 0, 0, 0});
        return;
    }
    const FixedRect r = FitToAspect(target, picture->Width(), picture->Height());
    // The fitted rectangle is measured in whole pixels here. A very flat target can leave less
    // than one pixel in a direction, and no image can be created for that.
    const std::int32_t w = (r.right - r.left) >> 12, h = (r.bottom - r.top) >> 12;
    if (w < 1 || h < 1) {
        image.Release();
        SetPreparedPicture({&image, 0, 0, 0, 0, 0});
        return;
    }
    if (!HoldsPixels(image) || image.Width() != w || image.Height() != h) {
        if (!image.Create(w, h, 32, false)) {
            QC_LOG_ERROR("Image allocation fail");
            return;
        }
        const_cast<CBufferedImage*>(picture)->StretchToWithOptions(
            image, 4, qc::objectbase::ObjectStripeOptions());
        image.SetOpaque(picture->IsOpaque());
        SetPictureFlags(kRedraw);
    }
    SetPreparedPicture(
        {&image, r.left, r.top, r.right - r.left, r.bottom - r.top, GetPictureFlags()});
}

void CDuplicateObject::PreparePreOwnBufferedImage() {
    PreparePreOwnBufferedImage(GetScaledRectFixed(GetZoom()));
}

// First stage, for object and scene copies. It finds the source frame for the current time, sets
// the private scene to it and renders the copy into the duplicate's own image. The steps run under
// the object's lock, because an edit may replace the copy meanwhile.
void CDuplicateObject::PreparePreOwnBufferedImage(const FixedRect& target) {
    if (m_Settings.SourceType == kDuplicateImage)
        return;
    // Grid edits rebuild the copy under the same lock (through the edit-group operations).
    std::lock_guard objectLock(GetObjectLock());
    SetPictureFlags(0);
    CBufferedImage& image = GetBufferedImage();
    // Releasing the image also matters for later: an empty image forces a new rendering as soon as
    // the duplicate is visible again, even if the local frame is the one remembered.
    const auto nothing = [&] {
        image.Release();
        SetPreparedPicture({&image, 0, 0, 0, 0, 0});
    };
    if (!m_Source)
        BuildSource();
    // This reference keeps the copy alive until the end of the method, even if m_Source is
    // replaced. It is declared before the lock on the copy's mutex, so the mutex is released
    // before the reference is.
    const std::shared_ptr<DuplicateSource> source = m_Source;
    if (!source || !source->copy) {
        PlaceholderInto(target);
        return;
    }
    IObjectsContainer* container = GetContainer();
    // Sizes are computed in 64 bits, since the difference of two 32-bit edges may not fit into 32
    // bits. A target below one whole pixel in either direction shows nothing.
    const std::int64_t tw = std::int64_t(target.right) - target.left;
    const std::int64_t th = std::int64_t(target.bottom) - target.top;
    if (!container || tw < kWhole || th < kWhole) {
        nothing();
        return;
    }
    // Frames since the duplicate's own start: at container time 30, a duplicate that starts at 20
    // is at local frame 10. The same local frame as last time lets the rendered image be used
    // again.
    const int local = int(std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime());
    bool redraw = local != m_LocalFrame;
    const double mapped = GetSpeedRatio() * local;
    // In the fit mode a change of either duration moves the source position while the local frame
    // stays. Local 50 at ratio 0.1 is position 5, and after halving the duplicate's duration it is
    // position 10, so the old image must not be reused.
    if (m_Settings.LoopMode == kLoopFit && !redraw &&
        (!m_CachedTimeValid || mapped != m_CachedTime))
        redraw = true;
    if (m_Settings.LoopMode == kLoopFit) {
        m_CachedTime = mapped;
        m_CachedTimeValid = true;
    }
    m_LocalFrame = local;
    CBaseObject* copy = source->copy.Get();
    const int f = MapSourceFrame(local, copy->GetDuration());
    if (f == kShowPlaceholder) {
        PlaceholderInto(target);
        return;
    }
    if (f < 0) {
        nothing();
        return;
    }
    // Held until the method returns, because the time, the rectangle and the rendering of a shared
    // copy belong together. Another duplicate could otherwise move the copy to its own frame in
    // between. It is taken after the object's lock, an order to keep.
    std::lock_guard lock(source->renderMutex);
    CObjectsContainer* privateContainer = source->scene->GetContainer();
    privateContainer->SetCurrentTime(f, false);
    // The copy takes over the duplicate's rectangle. Duplicates that share a copy but differ in
    // size switch it back and forth here. The change is made at frame 0, and the time must return
    // to f before anything is rendered.
    const CRectD own = GetRectF();
    const CRectD at = copy->GetRectF();
    if (at.left != own.left || at.top != own.top || at.right != own.right ||
        at.bottom != own.bottom) {
        privateContainer->SetCurrentTime(0, false);
        copy->SetRect(own.left, own.top, own.right, own.bottom);
        copy->ApplyRelativeRects(false, true);
        privateContainer->SetCurrentTime(f, false);
        redraw = true;
    }
    const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
    // A scene copy is shared by the duplicates of its scene: each renders it into its own image
    // under the copy's lock, so drawing never reads the copy's state.
    if (m_Settings.UseAsContainer == 1 && m_Settings.SourceType == kDuplicateObject) {
        // Used as a container, the copy is prepared without a target image, and its finished
        // picture is then taken over together with its own position. The size comes from the
        // pixels, so it is multiplied back into fixed point.
        privateContainer->PrepareObjects(nullptr, zoom, 0, false, false, false, true, false);
        const PreparedPicture& prepared = copy->GetPreparedPicture();
        CBufferedImage* final = copy->GetSubpixelFilter().Image;
        if (final && HoldsPixels(*final)) {
            if (!final->CreateSameSizeImage(image, false) || !final->CopyTo(image)) {
                QC_LOG_ERROR("Image allocation fail");
                return;
            }
            image.SetOpaque(final->IsOpaque());
            SetPictureFlags(kRedraw);
            SetPreparedPicture({&image, prepared.X, prepared.Y, final->Width() * kWhole,
                                final->Height() * kWhole, kRedraw});
            // The effects can change the extent of the picture, so the rectangle prepared just
            // above is replaced by the one they leave.
            if (ApplyBaseEffects()) {
                const ImageRect turned = GetImageRect(true);
                SetPreparedPicture(
                    {&image, turned.x, turned.y, turned.width, turned.height, kRedraw});
            }
        } else {
            nothing();
        }
        return;
    }
    ImageRect rect{target.left, target.top, std::int32_t(tw), std::int32_t(th)};
    const std::int32_t w = rect.width >> 12, h = rect.height >> 12;
    if (!HoldsPixels(image) || image.Width() != w || image.Height() != h)
        redraw = true;
    // Same local frame, same size and same rectangle of the copy: the image is still right and is
    // handed on with flags 0, so users of it see no change.
    if (!redraw) {
        SetPreparedPicture({&image, rect.x, rect.y, rect.width, rect.height, 0});
        return;
    }
    if (!image.Create(w, h, 32, m_Settings.FillBackground != 1)) {
        QC_LOG_ERROR("Image allocation fail");
        return;
    }
    image.SetOpaque(m_Settings.FillBackground == 1);
    if (m_Settings.FillBackground == 1)
        image.FillWithOptions(OpaqueArgb(m_Settings.BackgroundColor),
                              qc::objectbase::ObjectStripeOptions());
    // The objects are drawn at their scene positions, while the image covers just the target. With
    // the target's left edge at pixel 200, the origin makes scene column 200 land in image column
    // 0. It is reset afterwards, because the image then serves as a picture of its own.
    image.SetOrigin(rect.x >> 12, rect.y >> 12);
    privateContainer->PrepareObjects(&image, zoom, 0, false, false, false, true, false);
    image.SetOrigin(0, 0);
    SetPictureFlags(kRedraw);
    SetPreparedPicture({&image, rect.x, rect.y, rect.width, rect.height, kRedraw});
    if (ApplyBaseEffects()) {
        const ImageRect turned = GetImageRect(true);
        SetPreparedPicture({&image, turned.x, turned.y, turned.width, turned.height, kRedraw});
    }
}

void CDuplicateObject::PreparePostOwnBufferedImage() {
    PreparePostOwnBufferedImage(GetScaledRectFixed(GetZoom()));
}

// Second stage, for image duplicates. It scales the finished picture of another object in the same
// container, so that object must have been prepared before.
void CDuplicateObject::PreparePostOwnBufferedImage(const FixedRect& target) {
    // Object and scene copies made their picture in the first stage: it stays.
    if (m_Settings.SourceType != kDuplicateImage)
        return;
    CBufferedImage& image = GetBufferedImage();
    std::uint32_t flags = 0;
    SetPictureFlags(0);
    const auto nothing = [&] {
        image.Release();
        SetPreparedPicture({&image, 0, 0, 0, 0, 0});
    };
    IObjectsContainer* container = GetContainer();
    const std::int64_t tw = std::int64_t(target.right) - target.left;
    const std::int64_t th = std::int64_t(target.bottom) - target.top;
    if (!container || tw < kWhole || th < kWhole) {
        nothing();
        return;
    }
    CBufferedImage* picture = nullptr;
    bool transparent = true;
    // An id of -1, an object no longer found and one that is refused all lead to the placeholder.
    // An accepted source that is invisible or has no pixels shows nothing instead.
    CBaseObject* source =
        m_DuplicatedObjectId != -1 ? container->FindObjectByID(m_DuplicatedObjectId) : nullptr;
    if (source && CanDuplicate(source)) {
        // An effect has its result in its prepared picture, and whether it is visible is asked of
        // the object it belongs to. Other sources give their buffered image and their own
        // visibility.
        const bool effect = source->HasKindFlag(kObjEffect);
        const CBaseObject* activity =
            effect && source->GetParentObject() ? source->GetParentObject() : source;
        picture = effect ? source->GetPreparedPicture().Image : &source->GetBufferedImage();
        if (!(activity->GetVisibilityState() & 1) || !picture || !HoldsPixels(*picture)) {
            nothing();
            return;
        }
        transparent = !picture->IsOpaque();
        // The source's redraw bit is passed on. Without it the duplicate would keep its old scaled
        // pixels whenever its size stays the same.
        if (source->GetPictureFlags() & kRedraw)
            flags |= kRedraw;
    } else {
        picture = const_cast<CBufferedImage*>(GetPlaceholderPicture());
        if (!picture || !picture->Pixels()) {
            nothing();
            return;
        }
    }
    const std::int32_t sw = picture->Width(), sh = picture->Height();
    // Placement is where the picture goes, imageRect what the duplicate's image covers. A 60 x 40
    // picture in a 120 x 100 target is placed as 120 x 80. With a background the image is the full
    // 120 x 100, without one it is 120 x 80.
    const FixedRect placement =
        m_Settings.StretchImage == 0 && sw > 0 && sh > 0 ? FitToAspect(target, sw, sh) : target;
    const bool fill = m_Settings.FillBackground == 1;
    const FixedRect imageRect = fill ? target : placement;
    const std::int32_t w = (imageRect.right - imageRect.left) >> 12;
    const std::int32_t h = (imageRect.bottom - imageRect.top) >> 12;
    if (w < 1 || h < 1) {
        nothing();
        return;
    }
    if (!HoldsPixels(image) || image.Width() != w || image.Height() != h)
        flags |= kRedraw;
    if (flags & kRedraw) {
        // An opaque picture stretched over the whole target would hide the background, so painting
        // is skipped then. Margins or transparent pixels need it.
        const bool background = fill && (m_Settings.StretchImage == 0 || transparent);
        if (!image.Create(w, h, 32, !background)) {
            QC_LOG_ERROR("Image allocation fail");
            return;
        }
        if (background)
            image.FillWithOptions(OpaqueArgb(m_Settings.BackgroundColor),
                                  qc::objectbase::ObjectStripeOptions());
        image.SetOpaque(fill || !transparent);
        // Offset of the picture inside the image: 10 rows in the example of 120 x 80 within 120 x
        // 100, and zero without a background, where both rectangles are the same.
        const std::int32_t px = (placement.left - imageRect.left) >> 12;
        const std::int32_t py = (placement.top - imageRect.top) >> 12;
        const std::int32_t pw = (placement.right - placement.left) >> 12;
        const std::int32_t ph = (placement.bottom - placement.top) >> 12;
        // A transparent picture is scaled into a temporary image first and then blended, so that
        // the background shows through it. The other cases are stretched straight into the image.
        if (fill && transparent) {
            CBufferedImage scaled;
            if (pw > 0 && ph > 0 && scaled.Create(pw, ph, 32, true)) {
                picture->StretchToWithOptions(scaled, m_Settings.Mode,
                                              qc::objectbase::ObjectStripeOptions());
                scaled.SetOpaque(false);
                scaled.FastBlendTo(image, px, py, qc::objectbase::ObjectStripeOptions());
            }
        } else if (pw > 0 && ph > 0) {
            picture->StretchBltTo(image, px, py, pw, ph, 0, 0, sw, sh, m_Settings.Mode,
                                  qc::objectbase::ObjectStripeOptions());
        }
        image.SetOpaque(fill || !transparent);
        ApplyBaseEffects();
    }
    SetPictureFlags(flags);
    SetPreparedPicture({&image, imageRect.left, imageRect.top, w * kWhole, h * kWhole, flags});
}

// ---- drawing ------------------------------------------------------------------------------------

void CDuplicateObject::DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect,
                                        CBufferedImage* clip, POINT clipPosition) {
    // The cast gives null when there is no copy or it is not a sprite, and such duplicates are
    // drawn from their prepared picture by the base class. The rest is for sprites that draw their
    // children directly.
    auto* sprite = dynamic_cast<CSpriteObject*>(GetSourceCopy());
    if (m_Settings.SourceType != kDuplicateObject || !sprite || !sprite->DrawsChildrenDirectly()) {
        CDrawableObject::DrawObjectInRect(frame, rect, clip, clipPosition);
        return;
    }
    IObjectsContainer* container = GetContainer();
    const bool editing = container && container->GetContainerMode() == 0;
    if (m_Settings.UseAsContainer == 0) {
        CDrawableObject::DrawObjectInRect(frame, rect, clip, clipPosition);
        if (editing)
            DrawActiveMotionPaths(this, frame);
        return;
    }
    // The copy's children are drawn first, so the duplicate's own children lie above them. Effects
    // are left out of both passes, and while editing the duplicate's own effects are drawn last,
    // on top.
    for (CBaseObject* child : sprite->GetChildren().GetObjects())
        if (!child->HasKindFlag(kObjEffect))
            child->DrawToCanvas(frame, clip, clipPosition);
    for (CBaseObject* child : GetChildren().GetObjects())
        if (!child->HasKindFlag(kObjEffect))
            child->DrawToCanvas(frame, clip, clipPosition);
    if (editing)
        for (CBaseObject* child : GetChildren().GetObjects())
            if (child->HasKindFlag(kObjEffect))
                child->DrawToCanvas(frame, clip, clipPosition);
}
