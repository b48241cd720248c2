/*
 * Stores, draws and hit-tests a straight line that runs from the left top to the right bottom of
 * its rectangle. The rectangle may be reversed, and its direction tells which diagonal the line
 * follows, so code here must not normalise it. PrepareImage works in 20.12 fixed point, sizes an
 * image around the zoomed line and redraws it only when the present one does not fit. Hit tests
 * take the transformed ends from TransformedEnds and walk the pixels between them with LineDDA.
 */
#include "objects/shapes/LineObject.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_renderer_scanline.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/StoreContext.h"
#include "objects/shapes/BaseShapeObject.h"
#include "objects/shapes/ShapeColours.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/LineDDA.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::pixel::CBufferedImage;

namespace {
// One pixel in 20.12 fixed point; shifting right by 12 gives whole pixels.
constexpr std::int64_t kWhole = 4096;
// Set when PrepareImage draws the image anew; the flags stay 0 when it is reused.
constexpr std::uint32_t kRedrawnImage = 4;
} // namespace

const ObjectClass CLineObject::kClass{.id = kClassLine,
                                      .setFlags = 0x100A,
                                      .clearFlags = 0,
                                      .name = "CLineObject",
                                      .kind = {.flags = 0x1,
                                               .nameString = 26239,
                                               .name = "Line",
                                               .icon = 14,
                                               .color1 = 0xA88080,
                                               .order = 4}};

CLineObject::CLineObject() {
    InitClass(kClass);
    SetMinimumSize({-1, -1});
    SetKindFlags(0x40, 0x20 | 0x40);
}

bool CLineObject::IsKindOf(std::string_view className) const {
    return className == "CLineObject" || CDrawableObject::IsKindOf(className);
}

// The caller owns the returned object.
CLineObject* CLineObject::Clone(int flags) {
    auto* copy = new CLineObject;
    copy->Copy(this, flags);
    return copy;
}

// A null source or one of another kind contributes only what the base class copies. The kind check
// is what makes the cast below valid.
void CLineObject::Copy(const CDiagramEntity* source, int flags) {
    CDrawableObject::Copy(source, flags);
    if (source != nullptr && source->IsKindOf("CLineObject")) {
        const auto* line = static_cast<const CLineObject*>(source);
        LineWidth = line->LineWidth;
        Color = line->Color;
        UseAntiAliasing = line->UseAntiAliasing;
    }
}

// A missing section or value leaves the member as it was.
bool CLineObject::Load(CStorageReader& storage, CLoadContext* context) {
    SetMinimumSize({-1, -1});
    CDrawableObject::Load(storage, context);
    auto section = storage.OpenProperties(kLineSection);
    if (!section.IsPropertiesFailed()) {
        std::int32_t v = 0;
        if (section.ReadInt("LineWidth", &v)) {
            LineWidth = v;
        }
        if (section.ReadInt("ShapeColor", &v)) {
            // Saved as unsigned and read as signed; the cast restores the same 32 bits, even with
            // the top bit set.
            Color = std::uint32_t(v);
        }
        if (section.ReadInt("UseAntiAliasing", &v)) {
            UseAntiAliasing = v;
        }
    }
    return true;
}

// The section goes out of scope before the base class writes its part. That part is written even
// if the section failed, since the call stands before the && ok.
bool CLineObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool ok = false;
    {
        auto section = writer.CreateProperties(kLineSection);
        if (section.GetResult()) {
            section.WriteInt("LineWidth", LineWidth);
            section.WriteUInt("ShapeColor", Color);
            section.WriteInt("UseAntiAliasing", UseAntiAliasing);
            ok = section.GetResult();
        }
    }
    return CDrawableObject::Save(writer, context) && ok;
}

void CLineObject::AssignDefaultName() {
    AssignUniqueName("CLineObject");
}

void CLineObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) {
    CDrawableObject::ScaleParameterValues(factor, offset, newSize, oldSize);
    if (std::fabs(factor - 1.0) > 1e-6) {
        // Rounded and held between 1 and 1000000000, so a line never scales away: width 1 at
        // factor 0.3 rounds to 0 and becomes 1. NaN fails the first comparison and also gives 1. A
        // factor of about 1 leaves even a width of 0 alone.
        const double w = std::nearbyint(double(LineWidth) * factor);
        LineWidth = w >= 1.0 ? (w < 1e9 ? std::int32_t(w) : 1000000000) : 1;
    }
}

void CLineObject::PreparePreOwnBufferedImage() {
    PrepareImage(GetScaledRectFixed(GetZoom()));
}

// Takes the two ends in zoomed fixed point, start in left/top. It sets the picture's placement
// first, then keeps the present image or draws a new one. The image is larger than the line by
// half the pen on each side.
void CLineObject::PrepareImage(const FixedRect& ends) {
    SetPictureFlags(0);
    CBufferedImage& image = GetBufferedImage();
    const std::int64_t x0 = ends.left, y0 = ends.top, x1 = ends.right, y1 = ends.bottom;
    // Both extents must be below one pixel; a horizontal or vertical line has just one such extent
    // and is drawn.
    if (std::llabs(x1 - x0) < kWhole && std::llabs(y1 - y0) < kWhole) {
        image.Release();
        SetPreparedPicture({});
        return;
    }
    const std::int64_t minX = std::min(x0, x1), maxX = std::max(x0, x1);
    const std::int64_t minY = std::min(y0, y1), maxY = std::max(y0, y1);
    // The ends in whole pixels from the smaller corner. They keep the line's direction, which minX
    // to maxY have lost.
    const double sx = double((x0 - minX) >> 12), sy = double((y0 - minY) >> 12);
    const double ex = double((x1 - minX) >> 12), ey = double((y1 - minY) >> 12);
    const double zoom = GetZoom();
    const double penWidth = double(LineWidth) * zoom;
    // The clamp bounds the margin computed from it, even for a huge width or zoom.
    const std::int64_t rounded = std::clamp<std::int64_t>(std::lround(penWidth), 0, 1 << 20);
    // Half the pen, rounded up: 5 gives 3 and 4 gives 2.
    const std::int64_t h = (rounded + 1) / 2;
    const std::int64_t H = h * kWhole;
    const auto clampInt = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    PreparedPicture placement{&image,
                              clampInt(minX - H),
                              clampInt(minY - H),
                              clampInt(std::max(maxX - minX + 2 * H, kWhole)),
                              clampInt(std::max(maxY - minY + 2 * H, kWhole)),
                              0};
    SetPreparedPicture(placement);
    // An image that already holds a picture is kept when its size in whole pixels matches the
    // wanted one, and the drawing below is skipped.
    if (ImageHoldsPicture(image)) {
        const ImageRect r = GetImageRect(true);
        if ((r.width >> 12) == image.Width() && (r.height >> 12) == image.Height()) {
            SetPreparedPicture(PreparedPicture{&image, r.x, r.y, r.width, r.height, 0});
            return;
        }
    }
    SetPictureFlags(kRedrawnImage);
    // The value for pixels the line leaves uncovered. Zero needs no Fill, as Create is then told
    // so by its last argument.
    const std::uint32_t k = qc::shapes::PixelAtAlphaZero(Color);
    image.Release();
    if (image.Create(placement.Width >> 12, placement.Height >> 12, 32, k == 0) == 0) {
        QC_LOG_ERROR("Image allocation fail %s", "CLineObject::PreparePreOwnBufferedImage");
        return;
    }
    image.SetOpaque(false);
    if (k != 0) {
        image.Fill(k);
    }
    {
        // Held while the pixels are drawn and released before the effects and the GPU
        // synchronisation.
        std::lock_guard lock(image.Lock());
        if (image.GetBits() == nullptr) {
            return;
        }
        ShapeRenderTarget canvas(image);
        // AGG puts whole coordinates on pixel corners, so half a pixel moves a smoothed line onto
        // pixel centres.
        const double c = UseAntiAliasing != 0 ? 0.5 : 0.0;
        agg::path_storage path;
        // The margin h moves the line off the image's edge. With h = 3, a smoothed line rising
        // from (0, 20) to (100, 0) is drawn from (3.5, 23.5) to (103.5, 3.5).
        path.move_to(sx + double(h) + c, sy + double(h) + c);
        path.line_to(ex + double(h) + c, ey + double(h) + c);
        agg::conv_stroke<agg::path_storage> stroke(path);
        stroke.width(penWidth);
        ShapeRasterizer rasterizer;
        AddShapePath(rasterizer, stroke);
        // The lowest byte is passed as red. The top byte is ignored and the line is drawn opaque.
        const agg::rgba8 colour(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF, 255);
        if (UseAntiAliasing != 0) {
            agg::scanline_p8 sl;
            agg::render_scanlines_aa_solid(rasterizer, sl, canvas.renderer, colour);
        } else {
            agg::scanline_bin sl;
            agg::render_scanlines_bin_solid(rasterizer, sl, canvas.renderer, colour);
        }
    }
    // Effects work on the finished line, and the synchronisation comes last so that it includes
    // them.
    ApplyBaseEffects();
    SyncImageWithGpu(nullptr);
}

// Points 0 and 2 of the outline are opposite corners, which are the line's two ends after the
// object's transformation. With fewer than three points, the plain corners of the rectangle are
// used.
void CLineObject::TransformedEnds(double zoom, const CRectD& rect, POINT& start, POINT& end) const {
    std::vector<CPointD> outline;
    GetOutline(zoom, rect, &outline, 0);
    if (outline.size() >= 3) {
        start = {LONG(std::lround(outline[0].x)), LONG(std::lround(outline[0].y))};
        end = {LONG(std::lround(outline[2].x)), LONG(std::lround(outline[2].y))};
    } else {
        start = {LONG(rect.left), LONG(rect.top)};
        end = {LONG(rect.right), LONG(rect.bottom)};
    }
}

// The markers come before the line, since they sit on it and would otherwise be reported as 1.
// Where both markers contain the point, 7 wins.
int CLineObject::HitCodeFor(POINT point, POINT start, POINT end, const RECT& handles) const {
    for (int code : {7, 2}) {
        const CRectD m = GetSelectionMarkerRect(code, handles, 2.0);
        const RECT r{LONG(std::lround(m.left)), LONG(std::lround(m.top)),
                     LONG(std::lround(m.right)), LONG(std::lround(m.bottom))};
        if (PtInRect(&r, point)) {
            return code;
        }
    }
    const int half = LineWidth / 2;
    // The reach grows with the pen but is at least 4: width 3 gives 4 and width 10 gives 5 + 2 =
    // 7.
    const int t = half < 2 ? 4 : half + 2;
    const bool near = !LineDDA(start.x, start.y, end.x, end.y, [&](int x, int y) {
        return !(x - t <= point.x && point.x <= x + t && y - t <= point.y && point.y <= y + t);
    });
    return near ? 1 : 0;
}

// Works in the object's own coordinates, hence the zoom of 1.
int CLineObject::GetHitCode(POINT point, const IDiagramEditor*) const {
    POINT start{}, end{};
    TransformedEnds(1.0, GetRectF(), start, end);
    return HitCodeFor(point, start, end, GetRect());
}

// The incoming rectangle is expected with left ≤ right and top ≤ bottom, so the object's own
// direction is put back before the ends are computed. Otherwise a reversed line would be tested
// along the other diagonal. An own rectangle from x 300 to x 100 turns 0..200 into 200..0.
int CLineObject::GetHitCodeInRect(POINT point, const RECT& rect, const IDiagramEditor*) const {
    const CRectD own = GetRectF();
    const bool flipX = own.left > own.right;
    const bool flipY = own.top > own.bottom;
    const RECT mapped{flipX ? rect.right : rect.left, flipY ? rect.bottom : rect.top,
                      flipX ? rect.left : rect.right, flipY ? rect.top : rect.bottom};
    POINT start{}, end{};
    TransformedEnds(GetZoom(),
                    CRectD{double(mapped.left), double(mapped.top), double(mapped.right),
                           double(mapped.bottom)},
                    start, end);
    return HitCodeFor(point, start, end, mapped);
}

// True once a pixel on the line's centre lies in the rectangle; the pen width does not count. A
// rectangle that meets only the bounding box gives false.
bool CLineObject::BodyInRect(RECT rect) const {
    POINT start{}, end{};
    TransformedEnds(1.0, GetRectF(), start, end);
    return !LineDDA(start.x, start.y, end.x, end.y, [&](int x, int y) {
        return !PtInRect(&rect, POINT{x, y});
    });
}
