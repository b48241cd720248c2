// The video object's geometry and cropping commands: fitting the rectangle to the source's aspect,
// the source's own size, cropping to the rectangle's aspect and cancelling the crop. Each change
// but the original size leaves one undo step in the container; a command that changes nothing
// leaves none.

#include <cmath>

#include "model/entities/DiagramEntityContainer.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "objects/video/VideoObject.h"

namespace {

// The nearest whole number, a half going to the even one; negatives become 0.
LONG NearestBorder(double v) {
    if (!std::isfinite(v) || v <= 0)
        return 0;
    if (v > 2147483647.0)
        return 2147483647;
    return LONG(std::nearbyint(v));
}

bool SameBorders(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void TakeSnapshot(CBaseObject& object) {
    if (CDiagramEntityContainer* container = object.GetParent())
        container->Snapshot();
}

} // namespace

std::int32_t CVideoObject::GetCropDisplayHeight() const {
    if (!m_VideoResource)
        return 0;
    const CResourceVideo& v = *m_VideoResource;
    const std::int64_t w = v.m_nImageSizeCX, h = v.m_nImageSizeCY;
    const std::int64_t p = v.m_nImageAspectCX, q = v.m_nImageAspectCY;
    if (p > 0 && q > 0 && (p != w || q != h))
        return std::int32_t((w * q / p) & ~std::int64_t(3));
    return std::int32_t(h);
}

bool CVideoObject::AutoCrop() {
    if (!m_VideoResource)
        return false;
    const CRectD r = GetRectF();
    const double W = m_VideoResource->m_nImageSizeCX, H = m_VideoResource->m_nImageSizeCY;
    const double a = (r.right - r.left) / (r.bottom - r.top);
    const double s = W / H;
    if (!std::isfinite(a) || !std::isfinite(s) || a <= 0 || s <= 0)
        return false;
    RECT borders{0, 0, 0, 0};
    if (s > a) {
        const double k = H * a;
        borders.left = NearestBorder((W - k) * 0.5);
        borders.right = NearestBorder(W - double(borders.left) - k);
    } else if (a > s) {
        const double k = W / a;
        borders.top = NearestBorder((H - k) * 0.5);
        borders.bottom = NearestBorder(H - double(borders.top) - k);
    }
    if (SameBorders(borders, m_Settings.CuttedBorders))
        return false;
    TakeSnapshot(*this);
    m_Settings.CuttedBorders = borders;
    ShowBordersRow();
    InvalidateCache();
    return true;
}

bool CVideoObject::ResetCropping() {
    const RECT none{0, 0, 0, 0};
    if (SameBorders(m_Settings.CuttedBorders, none))
        return false;
    TakeSnapshot(*this);
    m_Settings.CuttedBorders = none;
    ShowBordersRow();
    InvalidateCache();
    return true;
}

namespace {

// One side of the rectangle set from the other by the source's aspect; false when the source has
// no size or the side already has that length (no undo step then).
bool FitToSourceAspect(CVideoObject& object, bool width) {
    const CResourceVideo* v = object.GetVideoResource();
    if (!v || v->m_nImageSizeCX <= 0 || v->m_nImageSizeCY <= 0)
        return false;
    const CRectD r = object.GetRectF();
    const double aspect = double(v->m_nImageSizeCX) / double(v->m_nImageSizeCY);
    const double length = width ? aspect * (r.bottom - r.top) : (r.right - r.left) / aspect;
    if (!std::isfinite(length) || length == (width ? r.right - r.left : r.bottom - r.top))
        return false;
    TakeSnapshot(object);
    if (width)
        object.SetRect(r.left, r.top, r.left + length, r.bottom);
    else
        object.SetRect(r.left, r.top, r.right, r.top + length);
    object.InvalidateCache();
    return true;
}

} // namespace

bool CVideoObject::FitWidthToSourceAspect() {
    return FitToSourceAspect(*this, true);
}

bool CVideoObject::FitHeightToSourceAspect() {
    return FitToSourceAspect(*this, false);
}

void CVideoObject::SetOriginalSize() {
    if (!GetContainer() || !m_VideoResource || !m_FileDesc)
        return;
    const TVideoStreamInfo* info = qc::objects::GetCurrentVideoStreamInfo(m_FileDesc.Get());
    if (!info)
        return;
    // Sizes and borders come from files: the sums are taken in 64 bits.
    std::int64_t w = info->Width, h = info->Height;
    const RECT& b = m_Settings.CuttedBorders;
    if (std::int64_t(b.left) + b.right < w)
        w -= std::int64_t(b.left) + b.right;
    if (std::int64_t(b.top) + b.bottom < h)
        h -= std::int64_t(b.top) + b.bottom;
    const CRectD r = GetRectF();
    const double cx = (r.left + r.right) * 0.5, cy = (r.top + r.bottom) * 0.5;
    const double left = cx - double(w / 2), top = cy - double(h / 2);
    SetRect(left, top, left + double(w), top + double(h));
    UpdateCoordinateItems(nullptr);
}
