/*
 * Shows a web of colour points over a hue and saturation wheel and lets the mouse, the wheel and a
 * set of selection calls edit it. Input changes the points in m_Web. SaveToLayer copies them into
 * the current stage of m_Data, and RebuildLut passes that record to the owner through Notify.
 * Moving points restarts a 250 ms timer, so the costly rebuild waits for a pause. RenderToImage
 * builds each frame from a cached background that Resize prepares, so a size must be set before
 * anything is drawn. Undo works on whole records, either in a local list or through the owning
 * pane.
 */
#include "ui/colorpages/SpiderwebControl.h"
#include "ui/uihelpers/Eyedropper.h"

// agg's inline code trips GCC's flow warnings once it is inlined into ours (-Wmaybe-uninitialized
// in the rasterizer's cell walk, -Wuse-after-free in pod_vector's reallocation), which -isystem
// does not cover.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuse-after-free"
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#pragma GCC diagnostic pop
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "base/colour/HueFunctions.h"
#include "platform/win/Log.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

using colorweb::CColorWebData;
using colorweb::CColorWebPoint;
using colorweb::CColorWebStage;

namespace {

// The colours are laid out as alpha, red, green, blue from the top byte. WebPainter::Fill reads
// the lower three bytes and draws at full opacity whatever the top byte holds.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kSelected = 0xFFFF0000u; // red
constexpr std::uint32_t kHovered = 0xFFC8C8C8u;  // grey 200
constexpr std::uint32_t kPinnedOutline = 0xFF000000u;

// Anti-aliased drawing of the web's threads and markers over the frame's pixels.
class WebPainter {
public:
    // Attaches the painter to the image's own pixels, so the image must outlive it and keep its
    // buffer meanwhile.
    explicit WebPainter(gfx::Image& image) {
        const int stride = image.Stride();
        std::uint8_t* lowest = stride >= 0 ? image.Row(0) : image.Row(image.Height() - 1);
        // agg wants the lowest address of the buffer whatever the sign of the stride. With a
        // negative stride row 0 lies highest in memory, so the last row is the one passed.
        m_Buffer.attach(lowest, unsigned(image.Width()), unsigned(image.Height()), stride);
    }
    // Segments between pixel centres, width in pixels.
    void Line(POINT a, POINT b) {
        // A pixel covers the span from x to x + 1, so its centre is at x + 0.5. Without the half a
        // line one pixel wide would spread over two rows at half strength.
        m_Threads.move_to(a.x + 0.5, a.y + 0.5);
        m_Threads.line_to(b.x + 0.5, b.y + 0.5);
    }
    void StrokeLines(std::uint32_t argb, double width) {
        // The segments collected by Line are filled as one shape, so threads that meet or cross
        // are not blended twice along their soft edges. The path is emptied afterwards, ready for
        // another colour or width.
        agg::conv_stroke<agg::path_storage> stroke(m_Threads);
        stroke.width(width);
        Fill(stroke, argb);
        m_Threads.remove_all();
    }
    // A filled disc, outlined when an outline colour is given; the pixel at the centre takes the
    // fill colour exactly.
    void Disc(POINT c, double radius, std::uint32_t fill, std::optional<std::uint32_t> outline,
              double outlineWidth) {
        agg::ellipse disc(c.x + 0.5, c.y + 0.5, radius, radius);
        Fill(disc, fill);
        if (outline) {
            agg::ellipse rim(c.x + 0.5, c.y + 0.5, radius, radius);
            agg::conv_stroke<agg::ellipse> stroke(rim);
            // The stroke is centred on the radius, so half of it lies outside the disc: radius 3
            // with an outline of 1 reaches 3.5 pixels from the centre.
            stroke.width(outlineWidth);
            Fill(stroke, *outline);
        }
    }
    // The outline of a rectangle between pixel centres, solid or dashed.
    void Frame(POINT a, POINT b, std::uint32_t argb, double width, double dash = 0,
               double gap = 0) {
        agg::path_storage path;
        path.move_to(a.x + 0.5, a.y + 0.5);
        path.line_to(b.x + 0.5, a.y + 0.5);
        path.line_to(b.x + 0.5, b.y + 0.5);
        path.line_to(a.x + 0.5, b.y + 0.5);
        // Closing the path gives the first corner a proper join instead of two loose ends.
        path.close_polygon();
        if (dash > 0) {
            // The path is cut into dashes first and each dash is then stroked. Stroking first
            // would dash the outline of the stroke instead of the line.
            agg::conv_dash<agg::path_storage> dashed(path);
            dashed.add_dash(dash, gap);
            agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dashed);
            stroke.width(width);
            Fill(stroke, argb);
        } else {
            agg::conv_stroke<agg::path_storage> stroke(path);
            stroke.width(width);
            Fill(stroke, argb);
        }
    }

private:
    // A template because agg's vertex sources share no base class. The rasterizer is new for each
    // shape, so nothing of an earlier one is filled again, and renderer_base clips whatever
    // reaches past the image.
    template <class Source> void Fill(Source& source, std::uint32_t argb) {
        agg::pixfmt_bgra32 pixels(m_Buffer);
        agg::renderer_base<agg::pixfmt_bgra32> target(pixels);
        agg::rasterizer_scanline_aa<> rasterizer;
        agg::scanline_u8 scanline;
        rasterizer.add_path(source);
        agg::render_scanlines_aa_solid(
            rasterizer, scanline, target,
            agg::rgba8((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, 255));
    }

    // Refers to the image's memory and owns no pixels.
    agg::rendering_buffer m_Buffer;
    // Segments waiting for the next StrokeLines. Lines added without that call are not drawn.
    agg::path_storage m_Threads;
};

// The centre is a single point shared by the rays and not part of any of them, so it is visited
// once, after the others. A web without rays has no centre to visit.
template <class F> void ForEachPoint(colorweb::CColorWeb& web, F f) {
    for (std::size_t r = 0; r < web.RayCount(); ++r)
        for (std::size_t k = 0; k < web.PointsPerRay(); ++k)
            f(web.Point(r, k));
    if (web.RayCount())
        f(web.Centre());
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CSpiderwebControl, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_SIZE()
WK_ON_WM_TIMER()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_RBUTTONUP()
WK_ON_WM_MOUSEWHEEL()
WK_ON_WM_CAPTURECHANGED()
WK_END_MESSAGE_MAP()

CSpiderwebControl::CSpiderwebControl() {
    m_Web.Load(m_Data, 0);
}

CSpiderwebControl::~CSpiderwebControl() {
    // m_nLutTimer is nonzero only while the rebuild timer is set, and without a window there is no
    // timer to kill.
    if (m_nLutTimer && GetSafeHwnd())
        KillTimer(kSpiderwebLutTimer);
}

void CSpiderwebControl::Notify(double* payload, int code) {
    // The code decides what the payload really is: 10011 carries an array of two doubles, 10009
    // the address of m_Data, 10010 a text, and 10002, 10008 and 10012 nothing. The receiver has to
    // cast it back accordingly.
    if (!m_pNotify)
        return;
    // Nothing a slot throws may cross the message handler (it would end the program).
    try {
        (*m_pNotify)(payload, code);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("colour web notification %d failed: %s", code, e.what());
    }
}

// ---- the web and its record ---------------------------------------------------------------------

void CSpiderwebControl::LoadFromData(const CColorWebData& data) {
    // This points at a point inside m_Web, so it must not outlive the points that Load is about to
    // replace.
    m_pNearestPoint = nullptr;
    m_Data = data;
    if (m_Data.m_Stages.empty())
        m_Data.m_Stages.resize(1);
    // The resize above guarantees at least one stage, which keeps the upper bound from being -1. A
    // current stage of 7 in a record of three stages becomes 2.
    m_Data.m_CurrentStage = std::clamp(m_Data.m_CurrentStage, 0, int(m_Data.m_Stages.size()) - 1);
    CColorWebStage& stage = m_Data.m_Stages[std::size_t(m_Data.m_CurrentStage)];
    // A stage of no rays, or more than the web is built with, gets the default web.
    if (stage.m_Rays < 1 || stage.m_Rays > colorweb::kMaxWebCount || stage.m_Circles < 1 ||
        stage.m_Circles > colorweb::kMaxWebCount) {
        stage.m_Rays = stage.m_Circles = 6;
        // The lists were recorded for the rejected grid, so they go with it.
        stage.m_ChangedPoints.clear();
        stage.m_ChangedHue.clear();
        stage.m_ChangedSaturation.clear();
        stage.m_ChangedLightness.clear();
        stage.m_PinnedPoints.clear();
        stage.m_SelectedPoints.clear();
    }
    m_Web.Load(m_Data, m_Data.m_CurrentStage);
    // Before the first sizing this is left to Resize, which sets the same values.
    if (m_nWidth > 0)
        m_Web.m_BoxHalfWidth = m_Web.m_BoxHalfHeight = 1.2;
    // The stored states belong to the former record. -1 means that the web shows its live state
    // and not an entry of m_Undo.
    m_Undo.clear();
    m_nShown = -1;
    if (GetSafeHwnd())
        Repaint();
}

void CSpiderwebControl::SaveToLayer(bool withSelection) {
    if (m_Data.m_Stages.empty())
        m_Data.m_Stages.resize(1);
    CColorWebStage& stage = m_Data.m_Stages[std::size_t(
        std::clamp(m_Data.m_CurrentStage, 0, int(m_Data.m_Stages.size()) - 1))];
    // The web is stored with its selection, which is taken out again if unwanted. The coefficients
    // belong to the whole record and not to the stage.
    m_Web.StoreToStage(stage);
    if (!withSelection)
        stage.m_SelectedPoints.clear();
    m_Data.m_Coefficients = m_Web.Coefficients();
}

CColorWebData CSpiderwebControl::LiveState() const {
    // SaveToLayer is the one way from the web to a record, but it writes into m_Data. So m_Data is
    // copied, overwritten, read and put back. The object ends up as it was, which is what
    // justifies the const_cast.
    auto* self = const_cast<CSpiderwebControl*>(this);
    CColorWebData saved = m_Data;
    self->SaveToLayer(true);
    CColorWebData live = m_Data;
    self->m_Data = std::move(saved);
    return live;
}

void CSpiderwebControl::RestoreState(const CColorWebData& state) {
    // The stage index is used without a check. The states given here by Undo and Redo come from
    // LiveState, after LoadFromData has clamped the index.
    m_Data = state;
    m_Web.Load(m_Data, m_Data.m_CurrentStage);
    if (m_nWidth > 0)
        m_Web.m_BoxHalfWidth = m_Web.m_BoxHalfHeight = 1.2;
}

int CSpiderwebControl::GetPointCount() const {
    if (!m_Web.RayCount())
        return 0;
    // The centre is counted once: 6 rays of 6 points make 37.
    return int(m_Web.RayCount() * m_Web.PointsPerRay() + 1);
}

void CSpiderwebControl::GetWebSize(int* rays, int* rings) const {
    // Extra rays and circles are left out, so the answer is the size of the regular grid: 8 rays,
    // 2 of them extra, are reported as 6. Either pointer may be null, and a web without regular
    // rays reports no rings.
    const int r = int(m_Web.RayCount()) - int(m_Web.m_ExtraRays.size());
    if (rays)
        *rays = std::max(0, r);
    if (rings)
        *rings = r < 1 ? 0 : int(m_Web.PointsPerRay()) - int(m_Web.m_ExtraCircles.size());
}

void CSpiderwebControl::SetWebSize(int rings, int rays) {
    m_pNearestPoint = nullptr;
    // The rings come first here, while GetWebSize gives the rays first. Sizes out of range are
    // clamped and not refused. No undo step is recorded and no rebuild is started here.
    rings = std::clamp(rings, 1, colorweb::kMaxWebCount);
    rays = std::clamp(rays, 1, colorweb::kMaxWebCount);
    m_Web.Rebuild(rings, rays);
    if (m_nWidth > 0)
        m_Web.m_BoxHalfWidth = m_Web.m_BoxHalfHeight = 1.2;
    NotifyChanged();
    Repaint();
}

void CSpiderwebControl::ResetAll(bool ranges, bool deselect) {
    m_Web.ResetAll(ranges, deselect);
    NotifyChanged();
    Repaint();
}

// ---- selection tools ----------------------------------------------------------------------------

int CSpiderwebControl::SelectedCount() const {
    int n = 0;
    // The const_cast is needed because ForEachPoint takes a mutable web. The lambda only reads.
    ForEachPoint(const_cast<colorweb::CColorWeb&>(m_Web),
                 [&](CColorWebPoint& p) { n += p.selected ? 1 : 0; });
    return n;
}

void CSpiderwebControl::SelectAll() {
    ForEachPoint(m_Web, [](CColorWebPoint& p) { p.selected = true; });
    NotifyChanged();
    Repaint();
}

void CSpiderwebControl::SelectRay() {
    m_Web.ToggleSelectRays();
    NotifyChanged();
    Repaint();
}

void CSpiderwebControl::SelectCircle() {
    m_Web.ToggleSelectCircles();
    NotifyChanged();
    Repaint();
}

void CSpiderwebControl::SelectCenter() {
    m_Web.ClearSelection();
    if (m_Web.RayCount())
        m_Web.Centre().selected = true;
    NotifyChanged();
    Repaint();
}

void CSpiderwebControl::SelectOuter() {
    m_Web.ClearSelection();
    // The last point of each ray is the outermost. The test for zero keeps n - 1 from wrapping
    // around.
    if (const std::size_t n = m_Web.PointsPerRay())
        for (std::size_t r = 0; r < m_Web.RayCount(); ++r)
            m_Web.Point(r, n - 1).selected = true;
    NotifyChanged();
    Repaint();
}

void CSpiderwebControl::IncreaseSelection() {
    const std::size_t n = m_Web.RayCount(), m = m_Web.PointsPerRay();
    if (!n || !m)
        return;
    // Growth is worked out from a copy. Reading the live flags would let a point selected in this
    // pass spread further in the same pass, until whole rays and rings were filled.
    std::vector<std::vector<bool>> copy(n, std::vector<bool>(m));
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < m; ++k)
            copy[j][k] = m_Web.Point(j, k).selected;
    // The centre is a neighbour of the innermost point on each ray. It has to be read before the
    // loop below, which may select it and would otherwise make it spread too.
    if (m_Web.Centre().selected)
        for (std::size_t j = 0; j < n; ++j)
            m_Web.Point(j, 0).selected = true;
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < m; ++k) {
            if (!copy[j][k])
                continue;
            // Rays form a circle, so ray 0 of 6 has ray 5 as its neighbour: (0 + 6 - 1) % 6 = 5.
            // Adding n first keeps the unsigned index from going below zero.
            m_Web.Point((j + n - 1) % n, k).selected = true;
            m_Web.Point((j + 1) % n, k).selected = true;
            if (k == 0)
                m_Web.Centre().selected = true;
            else
                m_Web.Point(j, k - 1).selected = true;
            // An outermost point has nothing beyond it, and the minimum makes it select itself
            // again.
            m_Web.Point(j, std::min(k + 1, m - 1)).selected = true;
        }
    NotifyChanged();
    Repaint();
}

bool CSpiderwebControl::MoveSelectionInward() {
    const std::size_t n = m_Web.RayCount(), m = m_Web.PointsPerRay();
    // A selected centre has nowhere further in to go, so the move is refused. A refusal returns
    // false and changes nothing, without a notification.
    if (!n || !m || m_Web.Centre().selected)
        return false;
    std::size_t inner = 0;
    for (std::size_t j = 0; j < n; ++j)
        inner += m_Web.Point(j, 0).selected ? 1 : 0;
    // The inner ring can move inward only as a whole, since its points collapse into the one
    // centre. A partly selected ring would lose its pattern there.
    if (inner != 0 && inner != n)
        return false;
    m_Web.Centre().selected = inner == n;
    for (std::size_t j = 0; j < n; ++j) {
        // Running from the inside out reads each flag before it is overwritten.
        for (std::size_t k = 0; k + 1 < m; ++k)
            m_Web.Point(j, k).selected = m_Web.Point(j, k + 1).selected;
        m_Web.Point(j, m - 1).selected = false;
    }
    NotifyChanged();
    Repaint();
    return true;
}

bool CSpiderwebControl::MoveSelectionOutward() {
    const std::size_t n = m_Web.RayCount(), m = m_Web.PointsPerRay();
    if (!n || !m)
        return false;
    // All rays are checked before anything moves, so a refused call leaves the selection
    // untouched.
    for (std::size_t j = 0; j < n; ++j)
        if (m_Web.Point(j, m - 1).selected)
            return false;
    const bool centre = m_Web.Centre().selected;
    m_Web.Centre().selected = false;
    for (std::size_t j = 0; j < n; ++j) {
        // Running from the outside in reads each flag before it is overwritten. The centre then
        // opens out into the whole inner ring, the exact reverse of MoveSelectionInward.
        for (std::size_t k = m - 1; k > 0; --k)
            m_Web.Point(j, k).selected = m_Web.Point(j, k - 1).selected;
        m_Web.Point(j, 0).selected = centre;
    }
    NotifyChanged();
    Repaint();
    return true;
}

bool CSpiderwebControl::RotateSelection(int step) {
    int rays = 0, rings = 0;
    GetWebSize(&rays, &rings);
    // Only the rays and rings counted by GetWebSize take part. Points beyond those counts and the
    // centre keep their flags.
    const std::size_t a = std::min<std::size_t>(std::size_t(std::max(rays, 0)), m_Web.RayCount());
    const std::size_t m =
        std::min<std::size_t>(std::size_t(std::max(rings, 0)), m_Web.PointsPerRay());
    if (!a)
        return false;
    // Brings a step of either sign into 0 to a - 1. With 6 rays a step of -1 becomes 5, which
    // takes the flag of ray 0 to ray 5. The casts keep the arithmetic signed, as an unsigned a
    // would turn -1 into a huge number.
    const long long shift = ((step % (long long)a) + (long long)a) % (long long)a;
    for (std::size_t k = 0; k < m; ++k) {
        // One ring is copied at a time, because turning it in place would overwrite flags still to
        // be read.
        std::vector<bool> was(a);
        for (std::size_t b = 0; b < a; ++b)
            was[b] = m_Web.Point(b, k).selected;
        for (std::size_t b = 0; b < a; ++b)
            m_Web.Point(b, k).selected = was[(b + a - std::size_t(shift)) % a];
    }
    NotifyChanged();
    Repaint();
    return true;
}

void CSpiderwebControl::DecreaseSelection() {
    const std::size_t n = m_Web.RayCount(), m = m_Web.PointsPerRay();
    if (!n || !m)
        return;
    // As in IncreaseSelection, decisions are made from a copy, so a point dropped early does not
    // take its neighbours with it.
    std::vector<std::vector<bool>> copy(n, std::vector<bool>(m));
    bool allInner = true;
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < m; ++k)
            copy[j][k] = m_Web.Point(j, k).selected;
        allInner = allInner && copy[j][0];
    }
    const bool centre = m_Web.Centre().selected;
    // The centre survives only when the whole inner ring was selected. Its earlier value stays in
    // a local because the innermost points are tested against it below.
    if (centre && !allInner)
        m_Web.Centre().selected = false;
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < m; ++k) {
            if (!copy[j][k])
                continue;
            // A point stays only if both neighbouring rays, the point inside it and the point
            // outside it were all selected. The outermost ring has nothing outside and is dropped.
            // With everything selected at 6 points per ray, rings 0 to 4 stay and ring 5 goes.
            const bool keep = k + 1 < m && copy[(j + n - 1) % n][k] && copy[(j + 1) % n][k] &&
                              (k == 0 ? centre : copy[j][k - 1]) && copy[j][k + 1];
            m_Web.Point(j, k).selected = keep;
        }
    NotifyChanged();
    Repaint();
}

CColorWebPoint* CSpiderwebControl::SelectNearestToColor(double r, double g, double b) {
    if (!m_Web.RayCount())
        return nullptr;
    double h = 0, s = 0, l = 0;
    colour::RgbToHslD(r, g, b, h, s, l);
    // Hue 0 lies at the top of the wheel and hue grows clockwise, with saturation as the distance:
    // hue 0.25 at saturation 1 gives x = 1, y = 0. Lightness plays no part in the choice.
    const double x = std::sin(2 * colorweb::kPi * h) * s, y = std::cos(2 * colorweb::kPi * h) * s;
    CColorWebPoint* best = &m_Web.Centre();
    // Distances are taken to the rest positions, so points that have been dragged are still found
    // by their original colour. The centre is the first candidate and wins ties, since only a
    // smaller distance replaces it.
    double bestDistance = std::hypot(best->restX - x, best->restY - y);
    for (std::size_t j = 0; j < m_Web.RayCount(); ++j)
        for (std::size_t k = 0; k < m_Web.PointsPerRay(); ++k) {
            CColorWebPoint& p = m_Web.Point(j, k);
            if (const double d = std::hypot(p.restX - x, p.restY - y); d < bestDistance) {
                bestDistance = d;
                best = &p;
            }
        }
    m_Web.ClearSelection();
    best->selected = true;
    NotifyChanged();
    Repaint();
    return best;
}

// ---- colour picking -----------------------------------------------------------------------------

CColorWebPoint* CSpiderwebControl::PickColor(double red, double green, double blue) {
    double h = 0, sat = 0, l = 0;
    colour::RgbToHslD(red, green, blue, h, sat, l);
    // The place is kept in wheel units and not in pixels, so the marker drawn from it stays right
    // after a resize.
    m_PickX = std::sin(2 * colorweb::kPi * h) * sat;
    m_PickY = std::cos(2 * colorweb::kPi * h) * sat;
    // Cleared before the early return, so a web without points does not keep an old marker. The
    // selection is not touched here. OnLButtonDown selects the returned point when the pick ends.
    m_pNearestPoint = nullptr;
    if (!m_Web.RayCount() || !m_Web.PointsPerRay())
        return nullptr;
    const colorweb::ColorWebCell cell = m_Web.FindCell(h, sat);
    // Inner and outer circle both 0 means that the colour lies within the innermost ring, where
    // the inner corner of the cell is the centre.
    const bool atCentre = cell.innerCircle == 0 && cell.outerCircle == 0;
    CColorWebPoint* a =
        atCentre ? &m_Web.Centre()
                 : &m_Web.Point(std::size_t(cell.lowerRay), std::size_t(cell.innerCircle));
    CColorWebPoint* b =
        atCentre ? &m_Web.Centre()
                 : &m_Web.Point(std::size_t(cell.upperRay), std::size_t(cell.innerCircle));
    // Ray 0 stands at hue 0, which past the last ray counts as a whole turn.
    const double hueB = b->restHue == 0 ? 1.0 : b->restHue;
    // The nearer ray is chosen by hue, with ties going to the lower one. With rays at 0.833 and 0
    // and a hue of 0.95, counting ray 0 as 1.0 makes it the nearer, at 0.05 against 0.117. Taken
    // as 0 it would be 0.95 away and lose.
    const bool rayA = std::fabs(a->restHue - h) <= std::fabs(hueB - h);
    CColorWebPoint* inner = rayA ? a : b;
    CColorWebPoint& outer = m_Web.Point(std::size_t(rayA ? cell.lowerRay : cell.upperRay),
                                        std::size_t(cell.outerCircle));
    // On the chosen ray the point nearer in saturation wins, and the inner one on a tie.
    m_pNearestPoint = std::fabs(inner->restSaturation - sat) > std::fabs(outer.restSaturation - sat)
                          ? &outer
                          : inner;
    return m_pNearestPoint;
}

COLORREF CSpiderwebControl::PixelAt(POINT client) {
    // A reader set by the owner replaces the screen and gets client coordinates. Otherwise the
    // pixel is read from the screen itself, so with the mouse captured a colour outside this
    // window can be picked too.
    if (m_ReadPixel)
        return m_ReadPixel(client);
    POINT screen = client;
    ClientToScreen(&screen);
    return GetScreenPixel(screen);
}

bool CSpiderwebControl::SetColorPicking(bool on) {
    if (on) {
        // Mode 0 is idle, 1 drags the selection, 2 draws the rubber band and 3 picks a colour.
        // Picking can start only from idle, so it does not cut a drag short. The return value
        // tells whether picking is on.
        if (m_nMouseMode != 0)
            return false;
        m_nMouseMode = 3;
        m_pNearestPoint = nullptr;
        if (GetSafeHwnd()) {
            SetCapture();
            m_bCaptured = true;
        }
        m_bShowPickMarkers = true;
        Repaint();
        return true;
    }
    // The flags are cleared before the capture is released, because releasing it sends a capture
    // change at once. OnCaptureChanged then finds m_bCaptured false and does not end the pick a
    // second time.
    const bool captured = m_bCaptured && m_nMouseMode == 3;
    m_bCaptured = false;
    m_nMouseMode = 0;
    m_bShowPickMarkers = false;
    if (captured)
        wk::ReleaseCapture();
    Notify(nullptr, 10008);
    Repaint();
    return false;
}

// ---- undo history -------------------------------------------------------------------------------

bool CSpiderwebControl::PushUndoState(bool skipIfUnchanged) {
    // Must be called before the change it is meant to undo. It returns true when the state counts
    // as recorded.
    if (!m_bUndoEnabled)
        return false;
    if (m_bPaneOwned) {
        // The pane records the step (its snapshot keeps the LUT's web record).
        SaveToLayer(false);
        // For this code the payload is a text, passed through the double pointer of Notify. The
        // local list stays unused while the pane owns the history.
        Notify(reinterpret_cast<double*>(const_cast<char*>("Undo change web points")), 10010);
        return true;
    }
    CColorWebData live = LiveState();
    if (m_nShown >= 0) {
        // The web shows a stored state: newer states are dropped, that state is the step.
        m_Undo.resize(std::size_t(m_nShown) + 1);
        m_nShown = -1;
        return true;
    }
    // Only the newest entry is compared, so returning to an older state still makes a step.
    if (skipIfUnchanged && !m_Undo.empty() && m_Undo.back().IsEqual(live, true))
        return false;
    m_Undo.push_back(std::move(live));
    // Past the depth limit the oldest states are given up first.
    while (int(m_Undo.size()) > kSpiderwebUndoDepth)
        m_Undo.pop_front();
    return true;
}

bool CSpiderwebControl::CanUndo() const {
    // From the live web any stored state will do. From a stored state there has to be an older
    // one.
    return m_nShown < 0 ? !m_Undo.empty() : m_nShown > 0;
}

bool CSpiderwebControl::CanRedo() const {
    return m_nShown >= 0 && m_nShown + 1 < int(m_Undo.size());
}

void CSpiderwebControl::Undo(bool apply) {
    if (!apply) {
        // Without apply the newest step is just thrown away and the web stays as it is. While an
        // older state is shown nothing is dropped.
        if (m_nShown < 0 && !m_Undo.empty())
            m_Undo.pop_back();
        return;
    }
    if (!CanUndo())
        return;
    if (m_nShown < 0) {
        // The live web becomes the state Redo returns to (unless it is the newest one stored).
        CColorWebData live = LiveState();
        if (!m_Undo.back().IsEqual(live, true)) {
            m_Undo.push_back(std::move(live));
            // The live state saved for Redo may exceed the usual depth by one, so it does not push
            // out a real step.
            if (int(m_Undo.size()) > kSpiderwebUndoDepth + 1)
                m_Undo.pop_front();
        }
        // With A and B stored and a live web C, the list becomes A, B, C. The index starts at 2
        // and drops to 1, which shows B, and Redo leads back to C. If the live web equals B,
        // nothing is added and A is shown.
        m_nShown = int(m_Undo.size()) - 1;
        // The only state stored equals the live web, so there is nothing older to show and the web
        // counts as live again.
        if (m_nShown == 0) {
            m_nShown = -1;
            return;
        }
    }
    --m_nShown;
    RestoreState(m_Undo[std::size_t(m_nShown)]);
    NotifyChanged();
    // Rebuilds at once instead of through the timer, because undo is a single action and not a
    // stream of moves.
    RebuildLut(true);
    Repaint();
}

void CSpiderwebControl::Redo() {
    if (!CanRedo())
        return;
    // Even at the newest entry the index stays set and does not return to -1. The next
    // PushUndoState therefore takes that entry as its step.
    ++m_nShown;
    RestoreState(m_Undo[std::size_t(m_nShown)]);
    NotifyChanged();
    RebuildLut(true);
    Repaint();
}

// ---- LUT ----------------------------------------------------------------------------------------

void CSpiderwebControl::StartLutTimer() {
    if (GetSafeHwnd())
        m_nLutTimer = SetTimer(kSpiderwebLutTimer, 250);
}

void CSpiderwebControl::StopLutTimer() {
    if (m_nLutTimer && GetSafeHwnd())
        KillTimer(kSpiderwebLutTimer);
    m_nLutTimer = 0;
}

void CSpiderwebControl::RebuildLut(bool refresh) {
    // Stopping the timer makes it a one-shot and drops a rebuild that this call already covers.
    StopLutTimer();
    // A slot called through Notify may lead back here. The exchange tests and sets the flag in one
    // step, and the nested call returns without baking.
    if (m_bRebuilding.exchange(true))
        return;
    if (m_bPaneLinked) {
        // The slot answers by overwriting these two values. Left as they are, 10 and 0, they mean
        // that there is nothing to bake, so a linked pane has to change them for the rebuild to go
        // on.
        double answer[2] = {10.0, 0.0};
        Notify(answer, 10011);
        if (answer[0] > 0 && answer[1] <= 0) {
            // Nothing to bake into.
            m_bRebuilding = false;
            return;
        }
    }
    SaveToLayer(true);
    ++m_nRebuilds;
    // The receiver gets the address of the live record, not a copy, with the selection included.
    Notify(reinterpret_cast<double*>(&m_Data), 10009);
    if (refresh && m_bPaneOwned)
        Notify(nullptr, 10002);
    // Each way out after the exchange has to clear the flag, or later rebuilds would all be turned
    // away.
    m_bRebuilding = false;
}

void CSpiderwebControl::OnTimer(UINT_PTR id) {
    // While the scene is busy (playing) a firing timer is dropped: the next change bakes.
    if (m_IsBusy && m_IsBusy()) {
        // The LUT timer's field is cleared along with the timer, as it has to mirror whether one
        // is running.
        KillTimer(id);
        if (id == kSpiderwebLutTimer)
            m_nLutTimer = 0;
        return;
    }
    if (id == kSpiderwebLutTimer) {
        // RebuildLut stops the timer itself, so it does not keep firing.
        RebuildLut(true);
    } else if (id == kSpiderwebRefreshTimer) {
        KillTimer(kSpiderwebRefreshTimer);
        Repaint();
    }
}

// ---- geometry and painting ----------------------------------------------------------------------

void CSpiderwebControl::OnSize(UINT, int cx, int cy) {
    Resize(cx, cy);
}

void CSpiderwebControl::Resize(int width, int height) {
    // Rebuilding the background touches every pixel, so an unchanged size is left alone.
    if (width == m_nWidth && height == m_nHeight)
        return;
    m_nWidth = std::max(0, width);
    m_nHeight = std::max(0, height);
    m_dCenterX = m_nWidth * 0.5;
    m_dCenterY = m_nHeight * 0.5;
    const double margin = std::max(wk::ScaleX(3), wk::ScaleY(3));
    // The wheel takes five sixths of the smaller half side, less a margin. At 400 by 300 and
    // unscaled, that is 150 * 5/6 - 3 = 122. The minimum of 1 keeps BuildBackground from dividing
    // by zero in a tiny window.
    m_dRadius =
        std::max(1.0, std::floor(std::min(m_dCenterX, m_dCenterY) * 0.8333333333333334 - margin));
    // RenderToImage indexes the background by the current width, so the two have to change
    // together.
    BuildBackground(0.3);
    m_Web.m_BoxHalfWidth = m_Web.m_BoxHalfHeight = 1.2;
    // Each new size restarts the 500 ms, so a window being dragged larger gets this full repaint
    // once it comes to rest.
    if (GetSafeHwnd())
        SetTimer(kSpiderwebRefreshTimer, 500);
}

void CSpiderwebControl::BuildBackground(double lightness) {
    m_Background.assign(std::size_t(m_nWidth) * std::size_t(m_nHeight), 0);
    for (int i = 0; i < m_nHeight; ++i)
        for (int j = 0; j < m_nWidth; ++j) {
            // The arguments are swapped against the usual order, so the angle is 0 at the top and
            // grows clockwise, matching the sine and cosine placing of points. A pixel straight to
            // the right gets 90 degrees, and one to the left -90.
            const double angle = std::atan2(j - m_dCenterX, m_dCenterY - i);
            const double hue = angle / 3.1415927410125732 * 180.0;
            // Saturation reaches 1 at the wheel's radius and goes on growing outside it.
            const double s = std::sqrt((m_dCenterY - i) * (m_dCenterY - i) +
                                       (m_dCenterX - j) * (m_dCenterX - j)) /
                             m_dRadius;
            const colour::RgbaD c = colour::HslDegreesToRgb(hue, s, lightness);
            // The clamp comes before the conversion, because turning a negative double into an
            // unsigned integer is undefined.
            auto byte = [](double v) { return std::uint32_t(std::clamp(v * 255.0, 0.0, 255.0)); };
            m_Background[std::size_t(i) * std::size_t(m_nWidth) + std::size_t(j)] =
                0xFF000000u | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
        }
}

POINT CSpiderwebControl::WebToClient(double x, double y) const {
    // Web coordinates have y pointing up and the wheel's radius as their unit. With the centre at
    // 200, 150 and a radius of 122, the point 0.5, 1 lands on pixel 261, 28.
    return POINT{int(std::lround(m_dCenterX + x * m_dRadius)),
                 int(std::lround(m_dCenterY - y * m_dRadius))};
}

CColorWebPoint* CSpiderwebControl::HitTest(POINT pt) {
    // The reach is 7 pixels at normal scale, wider than the drawn marker so that points are easy
    // to grab.
    const double hit = wk::ScaleX(7);
    // Measured from the displayed pixel position, so a point is found where it was moved to and
    // not at its rest position.
    auto distance = [&](const CColorWebPoint& p) {
        const POINT q = WebToClient(p.x, p.y);
        return std::hypot(double(q.x - pt.x), double(q.y - pt.y));
    };
    if (!m_Web.RayCount())
        return nullptr;
    // The centre wins over points that lie on it.
    if (distance(m_Web.Centre()) <= hit)
        return &m_Web.Centre();
    CColorWebPoint* best = nullptr;
    double bestDistance = hit;
    for (std::size_t r = 0; r < m_Web.RayCount(); ++r)
        for (std::size_t k = 0; k < m_Web.PointsPerRay(); ++k) {
            CColorWebPoint& p = m_Web.Point(r, k);
            // Points at equal distance go to the one visited last, and a point exactly at the
            // limit still counts.
            if (const double d = distance(p); d <= bestDistance) {
                bestDistance = d;
                best = &p;
            }
        }
    return best;
}

void CSpiderwebControl::RenderToImage(gfx::Image& image) const {
    // With no area, or if the image can't be created, nothing is drawn, and OnPaint checks for a
    // null image. The layers that follow go from bottom to top, so their order decides what covers
    // what.
    if (m_nWidth <= 0 || m_nHeight <= 0 || !image.Create(m_nWidth, m_nHeight))
        return;
    for (int y = 0; y < m_nHeight; ++y) {
        std::uint8_t* row = image.Row(y);
        for (int x = 0; x < m_nWidth; ++x) {
            const std::uint32_t c =
                m_Background[std::size_t(y) * std::size_t(m_nWidth) + std::size_t(x)];
            // Bytes are written as blue, green, red, alpha, the order in which agg's bgra32 format
            // blends over them afterwards.
            row[4 * x] = std::uint8_t(c & 0xFF);
            row[4 * x + 1] = std::uint8_t((c >> 8) & 0xFF);
            row[4 * x + 2] = std::uint8_t((c >> 16) & 0xFF);
            row[4 * x + 3] = 0xFF;
        }
    }
    if (m_pBackgroundPainter)
        m_pBackgroundPainter->PaintBackground(*this, image);
    // While a range is dragged the web gives way to the range's shading.
    if (!m_bRangeOverlay) {
        const colorweb::CColorWeb& web = m_Web;
        const std::size_t rays = web.RayCount(), n = web.PointsPerRay();
        WebPainter painter(image);
        for (std::size_t u = 0; u < rays; ++u) {
            POINT previous = WebToClient(web.Centre().x, web.Centre().y);
            for (std::size_t k = 0; k < n; ++k) {
                const CColorWebPoint& p = web.Point(u, k);
                const CColorWebPoint& q = web.Point((u + 1) % rays, k);
                const POINT a = WebToClient(p.x, p.y);
                // Each point draws one thread inward, starting at the centre for the first, and
                // one across to the same ring on the next ray. The remainder by the ray count
                // closes the ring from the last ray to the first.
                painter.Line(a, previous);
                painter.Line(a, WebToClient(q.x, q.y));
                previous = a;
            }
        }
        // Stroked before the markers, so the discs cover the ends of the threads.
        painter.StrokeLines(kWhite, std::max(1, wk::ScaleX(1)));
        const double radius = std::max(2, wk::ScaleX(3));
        const double rim = std::max(1, wk::ScaleX(1));
        // Filled red when selected, grey 200 when hovered, else white; outlined white when
        // hovered, else black when pinned (the centre always).
        auto marker = [&](const CColorWebPoint& p) {
            const std::uint32_t fill = p.selected ? kSelected : p.hover ? kHovered : kWhite;
            std::optional<std::uint32_t> outline;
            if (p.hover)
                outline = kWhite;
            else if (p.pinned || &p == &web.Centre())
                outline = kPinnedOutline;
            painter.Disc(WebToClient(p.x, p.y), radius, fill, outline, rim);
        };
        // The selected points on top: the others first, then the centre, then the selected ones.
        for (std::size_t u = 0; u < rays; ++u)
            for (std::size_t k = 0; k < n; ++k)
                if (!web.Point(u, k).selected)
                    marker(web.Point(u, k));
        if (rays)
            marker(web.Centre());
        for (std::size_t u = 0; u < rays; ++u)
            for (std::size_t k = 0; k < n; ++k)
                if (web.Point(u, k).selected)
                    marker(web.Point(u, k));
        if (m_bShowPickMarkers) {
            // The picked colour's place in magenta, its nearest point in light green.
            const int hx = std::max(2, wk::ScaleX(3) * 3 / 2),
                      hy = std::max(2, wk::ScaleY(3) * 3 / 2);
            const double width = std::max(1, wk::ScaleX(2));
            auto square = [&](POINT c, std::uint32_t colour) {
                painter.Frame(POINT{c.x - hx, c.y - hy}, POINT{c.x + hx, c.y + hy}, colour, width);
            };
            square(WebToClient(m_PickX, m_PickY), 0xFFFF00FFu);
            if (m_pNearestPoint)
                square(WebToClient(m_pNearestPoint->x, m_pNearestPoint->y), 0xFF64FF64u);
        }
    }
    // Set only while ApplyRubberBand has a band with some area, and cleared by EndGesture.
    if (m_bShowSelRect) {
        // The rubber band dashed in white.
        const RECT& r = m_SelRect;
        WebPainter band(image);
        band.Frame(POINT{r.left, r.top}, POINT{r.right, r.bottom}, kWhite, 1.0,
                   std::max(1, wk::ScaleX(4)), std::max(1, wk::ScaleY(4)));
    }
    if (m_bRangeOverlay)
        DrawRangeOverlay(image);
    if (GetSafeHwnd() && !IsWindowEnabled()) {
        // The disabled tint: the window background at alpha 0xA0 over the frame.
        const COLORREF bg = wk::GetSysColor(wk::COLOR_BTNFACE);
        const int br = GetRValue(bg), bgc = GetGValue(bg), bb = GetBValue(bg);
        for (int y = 0; y < m_nHeight; ++y) {
            std::uint8_t* row = image.Row(y);
            for (int x = 0; x < m_nWidth; ++x) {
                std::uint8_t* px = row + 4 * x;
                // The weights 160 and 95 add up to 255, so the result stays within a byte. A
                // background of 240 over a pixel of 100 gives (38400 + 9500) / 255 = 187.
                px[0] = std::uint8_t((bb * 0xA0 + px[0] * (255 - 0xA0)) / 255);
                px[1] = std::uint8_t((bgc * 0xA0 + px[1] * (255 - 0xA0)) / 255);
                px[2] = std::uint8_t((br * 0xA0 + px[2] * (255 - 0xA0)) / 255);
            }
        }
    }
}

void CSpiderwebControl::SetPair(std::vector<double>& values, std::size_t at, double a, double b) {
    // Both places have to exist before they are written, so for a vector grown here the first
    // index may be at most 4. A negative value means that its place keeps what it had.
    if (values.size() < 6)
        values.resize(6, 0.0);
    if (a >= 0)
        values[at] = a;
    if (b >= 0)
        values[at + 1] = b;
}

void CSpiderwebControl::SetHueSoftness(double width, double balance) {
    if (width >= 0)
        m_Web.m_HueFadeWidth = width;
    if (balance >= 0)
        m_Web.m_HueFadeBalance = balance;
    if (m_Web.m_Fades.size() < 6)
        m_Web.m_Fades.resize(6, 0.0);
    m_Web.m_Fades[0] = (1 - balance) * width;
    m_Web.m_Fades[1] = width * balance;
}

void CSpiderwebControl::ShowRangeOverlay(bool show) {
    if (m_bRangeOverlay == show)
        return;
    // The window is only marked for painting, and the shading appears with the next paint message.
    m_bRangeOverlay = show;
    if (GetSafeHwnd())
        InvalidateRect(nullptr, FALSE);
}

void CSpiderwebControl::DrawRangeOverlay(gfx::Image& image) const {
    // The first four entries are used: hue from and to, as parts of a full turn, then saturation
    // from and to, as parts of the radius.
    const std::vector<double>& ranges = m_Web.m_Ranges;
    if (ranges.size() < 4)
        return;
    // The wheel shaded a quarter black outside the sector of the hue and saturation ranges (the
    // two figures filled even-odd), its rim outlined alike.
    const double d = m_dRadius + wk::ScaleY(1);
    const double f0 = ranges[0], f1 = ranges[1], s0 = ranges[2], s1 = ranges[3];
    // A range that runs over hue 0 comes out negative and gets a full turn added: from 0.9 to 0.1
    // is -288, which becomes 72 degrees.
    double sweep = (f1 - f0) * 360.0;
    if (sweep < 0)
        sweep += 360.0;
    const double cx = m_dCenterX + 0.5, cy = m_dCenterY + 0.5;
    const double pi = 3.14159265358979323846;
    agg::path_storage path;
    // Draws an arc in steps of at most one degree, with at least 8 steps. With first set it begins
    // a new figure, otherwise a straight line joins it to the end of the last one.
    auto arc = [&](double radius, double startDeg, double sweepDeg, bool first) {
        const int steps = std::max(8, int(std::ceil(std::fabs(sweepDeg))));
        for (int i = 0; i <= steps; ++i) {
            const double a = (startDeg + sweepDeg * i / steps) * pi / 180.0;
            const double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
            if (first && i == 0)
                path.move_to(x, y);
            else
                path.line_to(x, y);
        }
    };
    arc(d, 0, 360, true);
    path.close_polygon();
    // Angle 0 points right on the screen while hue 0 is at the top, hence the 90 degrees taken
    // off.
    arc(d * s1, f0 * 360.0 - 90.0, sweep, true);
    // The inner arc runs backwards, from the end of the range to its start, so the outline goes
    // round the sector without crossing itself. With an inner radius of nearly zero a line to the
    // centre makes it a plain wedge.
    if (std::fabs(2 * d * s0) > 1e-5)
        arc(d * s0, f1 * 360.0 - 90.0, -sweep, false);
    else
        path.line_to(cx, cy);
    path.close_polygon();
    agg::rendering_buffer buffer;
    const int stride = image.Stride();
    buffer.attach(stride >= 0 ? image.Row(0) : image.Row(image.Height() - 1),
                  unsigned(image.Width()), unsigned(image.Height()), stride);
    agg::pixfmt_bgra32 pixels(buffer);
    agg::renderer_base<agg::pixfmt_bgra32> target(pixels);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    const agg::rgba8 shade(0, 0, 0, 0x40);
    // The sector lies inside the full circle and is therefore covered twice, which even-odd counts
    // as outside. That leaves it clear while the rest of the wheel is shaded.
    rasterizer.filling_rule(agg::fill_even_odd);
    rasterizer.add_path(path);
    agg::render_scanlines_aa_solid(rasterizer, scanline, target, shade);
    agg::path_storage rim;
    for (int i = 0; i <= 360; ++i) {
        const double a = i * pi / 180.0;
        if (i == 0)
            rim.move_to(cx + d * std::cos(a), cy + d * std::sin(a));
        else
            rim.line_to(cx + d * std::cos(a), cy + d * std::sin(a));
    }
    agg::conv_stroke<agg::path_storage> outline(rim);
    outline.width(1.0);
    // The filled shape has to be cleared first, or it would be shaded again with the rim. The
    // non-zero rule keeps overlapping parts of the stroke from cancelling each other out.
    rasterizer.reset();
    rasterizer.filling_rule(agg::fill_non_zero);
    rasterizer.add_path(outline);
    agg::render_scanlines_aa_solid(rasterizer, scanline, target, shade);
}

void CSpiderwebControl::OnPaint() {
    wk::PaintCanvas dc(this);
    gfx::Image image;
    RenderToImage(image);
    if (!image.IsNull())
        dc.DrawImage(0, 0, image);
}

void CSpiderwebControl::Repaint() {
    if (GetSafeHwnd()) {
        // UpdateWindow paints at once instead of waiting for the queue, so points follow the
        // pointer during a drag. Without a window this does nothing, which lets the web be edited
        // without one.
        InvalidateRect(nullptr, FALSE);
        UpdateWindow();
    }
}

// ---- mouse --------------------------------------------------------------------------------------

void CSpiderwebControl::OnLButtonDown(UINT flags, POINT pt) {
    if (m_nMouseMode == 3) {
        // The pick ends with the point nearest to the colour under the pointer selected.
        m_nMouseMode = 0;
        // The flag is cleared before the release, as in SetColorPicking, so the capture change
        // that follows is ignored.
        const bool captured = m_bCaptured;
        m_bCaptured = false;
        if (captured)
            wk::ReleaseCapture();
        const COLORREF c = PixelAt(pt);
        if (CColorWebPoint* nearest =
                PickColor(GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0)) {
            m_Web.ClearSelection();
            nearest->selected = true;
            NotifyChanged();
        }
        m_bShowPickMarkers = false;
        // The same code as when picking is switched off, so the owner hears of the end either way.
        Notify(nullptr, 10008);
        Repaint();
        return;
    }
    if (m_nMouseMode != 0)
        return;
    SetFocus();
    // A click ends the run of wheel turns that share one undo step.
    m_bWheelEditOpen = false;
    m_DownPoint = pt;
    // Movement is ignored until the pointer leaves a small area around the press, so a slightly
    // shaky click does not move points.
    m_bInClickSlop = true;
    m_bDragPushed = false;
    CColorWebPoint* hit = HitTest(pt);
    const bool ctrl = (flags & wk::MK_CONTROL) != 0 || wk::GetKeyState(wk::VK_CONTROL) < 0;
    const bool shift = (flags & wk::MK_SHIFT) != 0 || wk::GetKeyState(wk::VK_SHIFT) < 0;
    if (hit && ctrl) {
        // Toggling ends here without a capture or a mode, so moving on with the button held drags
        // nothing.
        hit->selected = !hit->selected;
        NotifyChanged();
        Repaint();
        return;
    }
    SetCapture();
    m_bCaptured = true;
    if (hit) {
        // Pressing a point that is already selected keeps the whole selection, so several points
        // can be dragged together.
        if (!hit->selected) {
            m_Web.ClearSelection();
            hit->selected = true;
        }
        m_nMouseMode = 1;
    } else {
        // A plain press starts a new selection, shift adds to the old one and ctrl takes away from
        // it.
        if (!shift && !ctrl)
            m_Web.ClearSelection();
        // Taken after the clearing, since ApplyRubberBand returns points outside the band to this
        // snapshot.
        m_Web.SnapshotSelection();
        m_bBandRemoves = ctrl;
        m_nMouseMode = 2;
    }
    NotifyChanged();
    Repaint();
}

void CSpiderwebControl::ApplyRubberBand(POINT a, POINT b, bool remove) {
    // The band may be drawn in any direction, so the corners are put in order first.
    const RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    m_SelRect = r;
    m_bShowSelRect = r.right > r.left && r.bottom > r.top;
    ForEachPoint(m_Web, [&](CColorWebPoint& p) {
        const POINT q = WebToClient(p.x, p.y);
        const bool inside = q.x >= r.left && q.x <= r.right && q.y >= r.top && q.y <= r.bottom;
        // Worked out afresh from the snapshot on each move, so a point the band has left gets back
        // the flag it had before the gesture.
        p.selected = inside ? !remove : p.snapshot;
        if (inside && remove)
            p.selected = false;
    });
}

void CSpiderwebControl::OnMouseMove(UINT, POINT pt) {
    // The range's shading lasts until the pointer comes over the web.
    if (m_bRangeOverlay) {
        m_bRangeOverlay = false;
        InvalidateRect(nullptr, FALSE);
    }
    if (m_nMouseMode == 3) {
        const COLORREF c = PixelAt(pt);
        PickColor(GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
        Repaint();
        return;
    }
    if (m_nMouseMode == 0) {
        // Hover marks the point under the pointer.
        CColorWebPoint* hit = HitTest(pt);
        bool changed = false;
        // Every point is visited, not just the one hit, so that the former one loses its mark.
        // Painting is skipped while the pointer stays on the same point.
        ForEachPoint(m_Web, [&](CColorWebPoint& p) {
            const bool h = &p == hit;
            changed = changed || p.hover != h;
            p.hover = h;
        });
        if (changed)
            Repaint();
        return;
    }
    const int slop = wk::ScaleX(2);
    if (m_bInClickSlop && std::abs(pt.x - m_DownPoint.x) <= slop &&
        std::abs(pt.y - m_DownPoint.y) <= slop)
        return;
    // Once the pointer has left the area the flag stays off for this gesture, so a drag can be
    // brought back to its start.
    m_bInClickSlop = false;
    if (m_nMouseMode == 1) {
        // The undo step is taken at the first real movement and before the points change, so a
        // simple click leaves none behind.
        if (!m_bDragPushed) {
            PushUndoState(true);
            m_Web.BeginDrag();
            m_bDragPushed = true;
        }
        // The offset is the whole way from the press, not from the previous move, with the wheel's
        // radius given as its scale.
        m_Web.MoveSelectionBy(pt.x - m_DownPoint.x, pt.y - m_DownPoint.y, m_dRadius);
        StartLutTimer();
    } else {
        ApplyRubberBand(m_DownPoint, pt, m_bBandRemoves);
    }
    NotifyChanged();
    Repaint();
}

void CSpiderwebControl::EndGesture() {
    // EndDrag is called only if a movement began the drag. A press without one leaves the points
    // and the LUT alone.
    if (m_nMouseMode == 1 && m_bDragPushed) {
        m_Web.EndDrag(false);
        StartLutTimer();
    }
    m_nMouseMode = 0;
    m_bShowSelRect = false;
    m_SelRect = RECT{0, 0, 0, 0};
    m_bDragPushed = false;
}

void CSpiderwebControl::OnLButtonUp(UINT, POINT pt) {
    const bool captured = m_bCaptured;
    // Cleared before the release so that OnCaptureChanged does not end the gesture again.
    m_bCaptured = false;
    EndGesture();
    m_DownPoint = pt;
    if (captured)
        wk::ReleaseCapture();
    NotifyChanged();
    Repaint();
}

void CSpiderwebControl::OnCaptureChanged(wk::Wnd*) {
    if (m_bCaptured && m_nMouseMode == 3) {
        // With the flag already false, SetColorPicking does not release a capture that is gone.
        m_bCaptured = false;
        SetColorPicking(false);
        return;
    }
    // The flag is still set only when the capture was lost from outside. The drag is then finished
    // as it stands and not rolled back.
    if (m_bCaptured) {
        m_bCaptured = false;
        EndGesture();
        Repaint();
    }
}

void CSpiderwebControl::OnRButtonUp(UINT, POINT) {
    Notify(nullptr, 10012);
}

BOOL CSpiderwebControl::OnMouseWheel(UINT, short delta, POINT) {
    // Returning FALSE reports the message as not handled when there is nothing selected to change.
    if (!m_Web.FirstSelectedPoint() || delta == 0)
        return FALSE;
    // Turns that come while the edit is open share its undo step, until a press of the left button
    // closes it.
    if (!m_bWheelEditOpen) {
        PushUndoState(true);
        // One step per gesture: the pane takes it now, so the flag closes with it.
        m_bWheelEditOpen = !m_bPaneOwned;
    }
    m_Web.BeginDrag();
    // One notch of the wheel is 120, which shifts the third component by 0.01. A delta of -240
    // shifts it by -0.02.
    m_Web.ShiftSelection(0, 0, 0.01 * delta / 120.0);
    m_Web.EndDrag(false);
    NotifyChanged();
    StartLutTimer();
    Repaint();
    return TRUE;
}

// ---- the point fields ---------------------------------------------------------------------------

void WebPointFields::Attach(wk::Dialog& page, const std::array<UINT, 3>& ids) {
    struct Spin {
        int lo, hi, start;
        const char* suffix;
    };
    // In hundredths, in the order hue, saturation, lightness: 36000 stands for 360 degrees and
    // 15000 for 150 percent. Apply uses the same order for its component numbers, so the ids have
    // to follow it too.
    const Spin spins[3] = {
        {0, 36000, 0, " \xC2\xB0"}, {0, 15000, 10000, " %"}, {-10000, 10000, 0, " %"}};
    for (std::size_t i = 0; i < 3; ++i) {
        CSlideredSpinEdit* edit = edits[i];
        RECT field{};
        if (wk::Wnd* w = page.GetDlgItem(ids[i])) {
            // The field's place is noted in dialog coordinates before the subclassing and given
            // back to the edit afterwards. PlaceSpin comes after that move.
            w->GetWindowRect(&field);
            page.ScreenToClient(&field);
        }
        edit->SubclassWithSpin(page.GetDlgItemHwnd(ids[i]), 4);
        edit->MoveWindow(field, FALSE);
        edit->PlaceSpin();
        edit->SetScale(100, 10);
        edit->SetRange(spins[i].lo, spins[i].hi);
        edit->SetPos(spins[i].start);
        edit->SetSuffix(spins[i].suffix);
    }
}

colorweb::ColorWebSelectionSummary WebPointFields::Show(const CSpiderwebControl& web,
                                                        bool hideMixed) {
    const colorweb::ColorWebSelectionSummary summary = web.Web().GetSelectionSummary();
    const bool any = summary.count > 0 && web.IsWindowEnabled();
    const std::optional<double> values[3] = {summary.hue, summary.saturation, summary.lightness};
    const double scales[3] = {36000, 10000, 10000};
    for (std::size_t i = 0; i < 3; ++i) {
        CSlideredSpinEdit* edit = edits[i];
        if (!edit || !edit->GetSafeHwnd())
            continue;
        const bool known = values[i].has_value();
        if (hideMixed) {
            edit->EnableWindow(any);
            // In this mode a component without a value is hidden, but with nothing to edit all
            // three fields are shown, disabled. In the other mode such a field stays visible and
            // is only disabled.
            edit->ShowWindow(!any || known ? wk::SW_SHOW : wk::SW_HIDE);
        } else {
            edit->EnableWindow(any && known);
        }
        // A hue of 0.25 becomes 9000, which is 90.00 degrees. A field without a known value keeps
        // its former number.
        if (any && known)
            edit->SetPos(int(std::trunc(*values[i] * scales[i])));
    }
    return summary;
}

void WebPointFields::Apply(CSpiderwebControl& web, int component) {
    if (component < 0 || component > 2 || !edits[std::size_t(component)])
        return;
    // Stopped first so that no rebuild falls due before the new value is in, then started again
    // for a full delay.
    web.StopLutTimer();
    const double v = edits[std::size_t(component)]->GetPos() / 100.0;
    // Turns the field back into the web's units: 9000 is read as 90 degrees and stored as 0.25 of
    // a turn, and 100 percent is stored as 1. No undo step is recorded here.
    web.Web().SetSelectedComponent(component, component == 0 ? v / 360.0 : v / 100.0, true);
    web.Repaint();
    web.StartLutTimer();
}

} // namespace qc::ui
