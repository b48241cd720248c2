/*
 * Maps the keys of parameters onto a zoomable, scrollable plot in a window, and maps mouse
 * positions back to keys, handles and values. GetDrawArea takes a snapshot of the plot rectangle,
 * value range, zoom and horizontal scroll; the mapping, curve building and hit tests work from
 * that snapshot, so take a fresh one after any of these change. m_pActiveParameter decides the
 * range, the strip and which handles can be hit, while the shown parameters can only widen the
 * range. The editor holds one counted reference to the object whose parameters it edits.
 */
#include "ui/splineeditor/SplineEditor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/params/GridItem.h"
#include "model/params/KeyView.h"
#include "platform/gfx/Canvas.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"

namespace qc::ui {

WK_IMPLEMENT_DYNCREATE(CSplineEditor, wk::Wnd)

WK_BEGIN_MESSAGE_MAP(CSplineEditor, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_SIZE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_RBUTTONDOWN()
WK_ON_WM_RBUTTONUP()
WK_ON_WM_MBUTTONDOWN()
WK_ON_WM_MBUTTONUP()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_TIMER()
WK_ON_WM_KEYDOWN()
WK_ON_WM_GETDLGCODE()
WK_END_MESSAGE_MAP()

namespace {

// Converts to int without undefined behaviour for NaN or huge values. The limit is half the int
// range, so a window offset can still be added to the result without overflow.
int Clip32(double v) {
    // Only NaN differs from itself. It has to be caught first, because both comparisons below are
    // false for it and the cast would then be undefined.
    if (!(v == v))
        return 0;
    if (v >= double(INT_MAX / 2))
        return INT_MAX / 2;
    if (v <= double(INT_MIN / 2))
        return INT_MIN / 2;
    return int(v);
}

} // namespace

CSplineEditor::CSplineEditor() = default;

// Gives back the reference taken in SetObject or SetEditedObject.
CSplineEditor::~CSplineEditor() {
    if (m_pObject)
        m_pObject->Release();
}

void CSplineEditor::Redraw() {
    if (!m_hWnd)
        return;
    // FALSE leaves the background unerased, and UpdateWindow then paints at once instead of
    // waiting for the message queue.
    Invalidate(FALSE);
    UpdateWindow();
}

// ---- parameters and object ---------------------------------------------------------------------

std::string CSplineEditor::GetParameterPath(const CBaseParameter* parameter) {
    // Owners are collected from the parameter upwards and then read in reverse, so the outermost
    // name comes first: C owned by B owned by A gives "A:B:C". A null parameter gives an empty
    // path.
    std::vector<const CBaseParameter*> chain;
    for (const CBaseParameter* p = parameter; p; p = p->GetOwner())
        chain.push_back(p);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The iterator test keeps the separator even when the outermost name is empty, so such a
        // path starts with ":" and stays distinct from that of a parameter without an owner.
        if (!path.empty() || it != chain.rbegin())
            path += ":";
        path += (*it)->GetKeyName();
    }
    return path;
}

namespace {

// Returns the first parameter whose whole owner path matches, or null. The list keeps ownership of
// the result.
CBaseParameter* FindByPath(const std::vector<std::unique_ptr<CBaseParameter>>& list,
                           const std::string& path) {
    for (const auto& p : list) {
        if (CSplineEditor::GetParameterPath(p.get()) == path)
            return p.get();
    }
    return nullptr;
}

} // namespace

// Moves the editor to another object by finding the counterparts of the current parameters through
// their paths. Without an active parameter, or when the new object has no match for it, nothing
// changes at all.
void CSplineEditor::SetObject(CBaseObject* object) {
    if (!object || !m_pActiveParameter)
        return;
    const auto& list = object->GetParameters();
    CBaseParameter* active = FindByPath(list, GetParameterPath(m_pActiveParameter));
    if (!active)
        return;
    // The paths are read from the old parameters, so this has to run before the old object is
    // released below.
    for (auto* vec : {&m_Parameters, &m_ShownParameters})
        for (CBaseParameter*& p : *vec)
            if (CBaseParameter* found = FindByPath(list, GetParameterPath(p)))
                p = found;
    m_pActiveParameter = active;
    // Taking the new reference before dropping the old one keeps the object alive when the same
    // one is passed again.
    object->AddRef();
    if (m_pObject)
        m_pObject->Release();
    m_pObject = object;
    m_nSteps = object->GetKeySteps();
    m_InternalSelectedPoint = m_SelectedHandle = m_SelectedPoint = -1;
    Redraw();
}

// Swaps only the reference and clears the selection. Unlike SetObject it accepts null, leaves the
// parameter lists and m_nSteps as they are and does not redraw.
void CSplineEditor::SetEditedObject(CBaseObject* object) {
    if (object)
        object->AddRef();
    if (m_pObject)
        m_pObject->Release();
    m_pObject = object;
    m_InternalSelectedPoint = m_SelectedHandle = m_SelectedPoint = -1;
}

// A parameter is listed at most once. The order matters: GetValueRange falls back on the most
// recently added one when none is active.
void CSplineEditor::SetParameterShown(CBaseParameter* parameter, bool show) {
    if (show) {
        if (!IsParameterShown(parameter))
            m_ShownParameters.push_back(parameter);
    } else {
        std::erase(m_ShownParameters, parameter);
    }
}

bool CSplineEditor::IsParameterShown(const CBaseParameter* parameter) const {
    return std::find(m_ShownParameters.begin(), m_ShownParameters.end(), parameter) !=
           m_ShownParameters.end();
}

// Keeps two indices: m_SelectedPoint is the key in the parameter, m_InternalSelectedPoint the
// point as HitPoint counts it. They differ in changing modes below 2, where only the first and
// last keys are plotted: with 5 keys, index 1 gives internal point 1 and key 4.
void CSplineEditor::SelectPoint(int index) {
    m_SelectedHandle = -1;
    if (index == -1 || !m_pActiveParameter) {
        m_SelectedPoint = m_InternalSelectedPoint = -1;
        return;
    }
    const int n = CKeyView(m_pActiveParameter).Count();
    if (m_pActiveParameter->GetChangingMode() >= 2) {
        m_InternalSelectedPoint = index;
        m_SelectedPoint = std::min(index, n - 1);
    } else if (index == 0) {
        m_InternalSelectedPoint = m_SelectedPoint = 0;
    } else {
        m_InternalSelectedPoint = 1;
        m_SelectedPoint = n - 1;
    }
}

// The object and those linked to it are invalidated before the callback runs, so a view redrawn by
// it finds them already marked.
void CSplineEditor::NotifyObjectChanged() {
    if (!m_pObject)
        return;
    m_pObject->InvalidateWithLinked();
    if (m_RedrawObjectView)
        m_RedrawObjectView(m_pObject);
}

// Fits the scroll bar to the part of the virtual height that exceeds the plot. With keepRelative
// the view keeps its proportion: position 50 of 100 becomes 150 when the new maximum is 300.
void CSplineEditor::UpdateScrollBar(bool keepRelative) {
    if (m_pScrollBar && m_pScrollBar->m_hWnd) {
        const SplineDrawArea a = GetDrawArea();
        const int nMax = a.virtualHeight - a.height;
        m_pScrollBar->EnableWindow(nMax > 0);
        // The range goes in before the position, since the control limits a position to the range
        // it currently has.
        wk::SCROLLINFO si{};
        si.fMask = wk::SIF_RANGE;
        si.nMin = 0;
        si.nMax = std::max(0, nMax);
        m_pScrollBar->SetScrollInfo(wk::SB_CTL, &si, TRUE);
        if (keepRelative) {
            // Without a usable earlier maximum there is no proportion to keep, so the view starts
            // in the middle.
            if (!m_bHaveScrollMax || m_ScrollMax < 1)
                m_ScrollY = nMax / 2;
            else
                m_ScrollY = std::min<double>(std::lround(nMax * m_ScrollY / m_ScrollMax), nMax);
        }
        // Stored only after the rescaling above, which needs the previous maximum.
        m_ScrollMax = nMax;
        m_bHaveScrollMax = true;
        si.fMask = wk::SIF_POS;
        si.nPos = int(m_ScrollY);
        m_pScrollBar->SetScrollInfo(wk::SB_CTL, &si, TRUE);
    }
    if (m_hWnd) {
        SetFocus();
        Redraw();
    }
}

void CSplineEditor::SetColorKeyLevel(CParameterCPPoint&, std::uint32_t& color,
                                     std::uint32_t level) {
    CKeyView::SetColorLevel(color, level);
}

// ---- ranges ------------------------------------------------------------------------------------

void CSplineEditor::GetParameterMinMaxValues(CBaseParameter* parameter, double& min, double& max) {
    // The result is in display units, that is raw values divided by the divider. An invalid view
    // or an exception yields 0 to 0, which GetDrawArea later widens to one unit.
    min = max = 0;
    try {
        CKeyView k(parameter);
        if (!k.Valid())
            return;
        const double divider = k.Divider();
        if (k.Kind() == 16) {
            min = 0, max = 1;
            return;
        }
        auto [lo, hi] = k.Range();
        // Angles get a range of whole turns that includes zero and spans at least one turn. With
        // divider 1 and integer keys from -30 to 400 the result is -360 to 720. Starting from the
        // cached range means it can grow but never shrink while keys are moved.
        if (k.Numeric() && (parameter->GetFlags() & kParamFlagAngle)) {
            auto it = m_RangeCache.find(parameter);
            lo = it != m_RangeCache.end() ? it->second.first : 0.0;
            hi = it != m_RangeCache.end() ? it->second.second : 0.0;
            for (int i = 0; i < k.Count(); ++i) {
                lo = std::min(lo, k.Value(i));
                hi = std::max(hi, k.Value(i));
            }
            const double t = 360.0 * divider;
            // Stops rounding noise in floating-point keys from opening another turn: 360.00005
            // still ends at 360, not 720.
            const double tol = k.Double() ? 0.0001 : 0.0;
            const double low = std::floor((lo + tol) / t) * t;
            const double high = std::ceil((std::max(hi, t) - tol) / t) * t;
            // The cache holds raw values, before the division by the divider, because they are
            // compared with raw key values next time.
            m_RangeCache[parameter] = {low, high};
            lo = low, hi = high;
        }
        min = lo / divider;
        max = hi / divider;
    } catch (const std::exception& e) {
        QC_LOG_ERROR("pParameter: %p", static_cast<void*>(parameter));
        if (parameter) {
            const CBaseParameter* owner = parameter->GetOwner();
            QC_LOG_ERROR("ParentShortName: %s", owner ? owner->GetKeyName().c_str() : "");
            QC_LOG_ERROR("ParameterShortName: %s", parameter->GetKeyName().c_str());
            QC_LOG_ERROR("ParameterName: %s", parameter->GetCaption().c_str());
        }
        QC_LOG_ERROR("Cause: %.255s", e.what());
        min = max = 0;
    }
}

// Unites the active parameter's range with those of the shown entries in m_Parameters, so the
// curves share one scale: 0 to 1 and -5 to 0.5 give -5 to 1.
void CSplineEditor::GetValueRange(double& min, double& max) {
    min = max = 0;
    if (!m_pActiveParameter) {
        if (!m_ShownParameters.empty())
            GetParameterMinMaxValues(m_ShownParameters.back(), min, max);
        return;
    }
    GetParameterMinMaxValues(m_pActiveParameter, min, max);
    for (CBaseParameter* p : m_Parameters) {
        if (p == m_pActiveParameter || !IsParameterShown(p))
            continue;
        double a = 0, b = 0;
        GetParameterMinMaxValues(p, a, b);
        min = std::min(min, a);
        max = std::max(max, b);
    }
}

// Without a window the margins are taken from an empty rectangle, so the width comes out negative;
// GetDrawArea turns that into 0.
RECT CSplineEditor::GetPlotRect(bool withVerticalMargins) const {
    RECT r{};
    if (m_hWnd)
        GetClientRect(&r);
    r.left += wk::ScaleX(7);
    r.right -= wk::ScaleX(6);
    if (withVerticalMargins) {
        r.top += wk::ScaleY(2);
        r.bottom -= wk::ScaleY(2);
    }
    return r;
}

SplineDrawArea CSplineEditor::GetDrawArea() {
    SplineDrawArea a;
    a.plot = GetPlotRect(true);
    if (m_pActiveParameter && CKeyView(m_pActiveParameter).Kind() == 15) {
        // Kind 15 reserves a strip below the plot, limited to half the height so that a small
        // window keeps some plot. It must be cut off before a.height is measured.
        const int h = std::max(0, int(a.plot.bottom - a.plot.top));
        a.stripHeight = std::min(wk::ScaleY(16), h / 2);
        a.plot.bottom -= a.stripHeight;
    }
    a.width = std::max(0, int(a.plot.right - a.plot.left));
    a.height = std::max(0, int(a.plot.bottom - a.plot.top));
    GetValueRange(a.minValue, a.maxValue);
    if (!(a.maxValue - a.minValue > 0) || !std::isfinite(a.maxValue - a.minValue)) {
        // An empty range counts as one unit around its value, so no mapping divides by zero.
        const double mid = std::isfinite(a.minValue) ? a.minValue : 0.0;
        a.minValue = mid - 0.5;
        a.maxValue = mid + 0.5;
    }
    a.range = a.range2 = a.maxValue - a.minValue;
    // ZoomY adds height in proportion to the range: height 200, range 360 and zoom 100 give 200 +
    // 3600 = 3800, while zoom 0 fits the plot exactly. The minimum of 1 lets PointToValue divide
    // by it.
    a.virtualHeight = std::max(1, Clip32(a.height + a.range * 10 * m_ZoomY / 100));
    // m_ScrollX is a fraction of the unzoomed plot width: 0.5 on a width of 400 shifts by 200.5
    // pixels whatever m_ZoomX is.
    a.scrollXPixels = a.width * m_ScrollX + 0.5;
    return a;
}

// ---- mapping -----------------------------------------------------------------------------------

int CSplineEditor::PositionToX(const SplineDrawArea& a, double p) const {
    return Clip32(a.width * p * m_ZoomX - a.scrollXPixels);
}

// Measures upwards from the bottom of the virtual area; ValueToPoint flips it into window
// coordinates. With m_ScrollY at 0 the maximum lies on the plot's top edge, and at virtualHeight -
// height the minimum lies on its bottom edge.
int CSplineEditor::ValueToY(const SplineDrawArea& a, double v) const {
    return Clip32((v - a.minValue) * a.virtualHeight / a.range + m_ScrollY);
}

POINT CSplineEditor::ValueToPoint(const SplineDrawArea& a, double p, double v) const {
    return POINT{a.plot.left + PositionToX(a, p), a.plot.top + a.virtualHeight - ValueToY(a, v)};
}

// Inverse of ValueToPoint, up to pixel rounding, with the position limited to 0 to 1. With
// clampToActive the value stays within the active parameter's own range, which can be narrower
// than the shared one on screen.
std::pair<double, double> CSplineEditor::PointToValue(const SplineDrawArea& a, POINT pt,
                                                      bool clampToActive) {
    double pos = a.width > 0 && m_ZoomX != 0
                     ? (pt.x - a.plot.left + a.scrollXPixels) / m_ZoomX / a.width
                     : 0.0;
    pos = std::clamp(pos, 0.0, 1.0);
    const double offset =
        (a.plot.top + a.virtualHeight - pt.y - m_ScrollY) * a.range / a.virtualHeight;
    if (clampToActive) {
        if (!m_pActiveParameter)
            return {0.0, 0.0};
        double lo = 0, hi = 0;
        GetParameterMinMaxValues(m_pActiveParameter, lo, hi);
        // std::clamp requires its lower bound not to exceed the upper one, hence the ordering of
        // lo and hi.
        return {pos, std::clamp(a.minValue + offset, std::min(lo, hi), std::max(lo, hi))};
    }
    return {pos, std::clamp(a.minValue + offset, a.minValue, a.maxValue)};
}

// ---- curve geometry ----------------------------------------------------------------------------

int CSplineEditor::BuildCurvePoints(const SplineDrawArea& a, CBaseParameter* parameter,
                                    SplinePoints& points, SplineKeyFlags* keyFlags,
                                    bool includeSamples, bool extendEnds) const {
    // Fills points with client coordinates and returns their number, 0 for an invalid or empty
    // parameter. keyFlags gets the smooth flag for a numeric key, 1 for another key and 0 for a
    // trajectory sample. Points added by extendEnds get no flag, so with them flag i belongs to
    // point i + 1.
    points.clear();
    if (keyFlags)
        keyFlags->clear();
    CKeyView k(parameter);
    const int count = k.Count();
    if (!k.Valid() || count == 0)
        return 0;
    const int mode = parameter->GetChangingMode();
    const double divider = k.Divider();
    includeSamples = includeSamples && mode > 2 && k.Numeric();
    auto add = [&](int i) {
        points.push_back(POINT{PositionToX(a, k.Position(i)), ValueToY(a, k.Value(i) / divider)});
        if (keyFlags)
            keyFlags->push_back(k.Numeric() ? std::uint8_t(k.Spline(i)->GetSmooth()) : 1);
        if (includeSamples)
            for (const auto& [p, v] : k.Spline(i)->GetTrajectory()) {
                points.push_back(POINT{PositionToX(a, p), ValueToY(a, v / divider)});
                if (keyFlags)
                    keyFlags->push_back(0);
            }
    };
    // Below mode 2 only the first and last keys count, and a single key is added just once.
    if (mode < 2) {
        add(0);
        if (count > 1)
            add(count - 1);
    } else {
        for (int i = 0; i < count; ++i)
            add(i);
    }
    // Level lines run from position 0 to the first key and from the last key to position 1. Their
    // y values are copied while still measured upwards, so this has to precede the conversion loop
    // below.
    if (extendEnds && m_bMovableEnds && !points.empty()) {
        const POINT first{PositionToX(a, 0), points.front().y};
        const POINT last{PositionToX(a, 1), points.back().y};
        points.insert(points.begin(), first);
        points.push_back(last);
    }
    for (POINT& p : points) {
        p.x += a.plot.left;
        p.y = a.plot.top + a.virtualHeight - p.y;
    }
    return int(points.size());
}

namespace {

// The box is half-open: at 100% scaling a key at x = 100 is hit from 96 to 103.
bool KeyBoxHit(POINT key, POINT pt) {
    const int rx = wk::ScaleX(4), ry = wk::ScaleY(4);
    return pt.x >= key.x - rx && pt.x < key.x + rx && pt.y >= key.y - ry && pt.y < key.y + ry;
}

// The part [t0, t1] of the segment p + t (q - p) inside the rectangle (Liang-Barsky); false when
// none of it is.
bool ClipSegment(double px, double py, double qx, double qy, const RECT& r, double& t0,
                 double& t1) {
    t0 = 0, t1 = 1;
    const double dx = qx - px, dy = qy - py;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {px - r.left, r.right - px, py - r.top, r.bottom - py};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so it is either wholly outside it or not limited
        // by it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this edge and raises t0; a positive one
        // means it leaves and lowers t1. From x = -10 to 30 against 0 to 20 this gives t0 = 0.25
        // and t1 = 0.75.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

bool CSplineEditor::InKeyBox(POINT key, POINT pt) {
    return KeyBoxHit(key, pt);
}

// Returns the lowest matching index among the plotted keys, or -1. Samples and end extensions are
// left out, so the index can go straight to SelectPoint.
int CSplineEditor::HitPoint(const SplineDrawArea& a, CBaseParameter* parameter, POINT pt) const {
    SplinePoints points;
    BuildCurvePoints(a, parameter, points, nullptr, false, false);
    for (size_t i = 0; i < points.size(); ++i) {
        // A point on the same pixel as its predecessor has the box that was just missed, so
        // testing it again is pointless.
        if (i > 0 && points[i].x == points[i - 1].x && points[i].y == points[i - 1].y)
            continue;
        if (KeyBoxHit(points[i], pt))
            return int(i);
    }
    return -1;
}

// Tests the drawn line including samples and end extensions. A curve of fewer than two points has
// no segment and is never hit.
bool CSplineEditor::HitCurve(const SplineDrawArea& a, CBaseParameter* parameter, POINT pt) const {
    SplinePoints points;
    BuildCurvePoints(a, parameter, points, nullptr, true, true);
    const int tx = wk::ScaleX(2), ty = wk::ScaleY(2);
    // Only the pixels near the window can be hit: each segment is clipped to the client area
    // grown by the tolerance before it is walked, so a zoomed curve does not walk millions of
    // pixels per mouse move.
    RECT box{};
    if (m_hWnd)
        GetClientRect(&box);
    box.left -= tx + 2, box.top -= ty + 2, box.right += tx + 2, box.bottom += ty + 2;
    bool hit = false;
    for (size_t i = 1; i < points.size() && !hit; ++i) {
        POINT p = points[i - 1], q = points[i];
        // Cheap bounding-box rejection, so that only segments close to the mouse are clipped and
        // walked.
        if (std::max(p.x, q.x) < pt.x - tx || std::min(p.x, q.x) > pt.x + tx ||
            std::max(p.y, q.y) < pt.y - ty || std::min(p.y, q.y) > pt.y + ty)
            continue;
        double t0 = 0, t1 = 1;
        if (!ClipSegment(p.x, p.y, q.x, q.y, box, t0, t1))
            continue;
        // Unclipped segments keep their exact integer ends. Both new ends are computed from the
        // original p and q before either is replaced.
        if (t0 > 0 || t1 < 1) {
            const POINT cp{int(std::lround(p.x + (q.x - p.x) * t0)),
                           int(std::lround(p.y + (q.y - p.y) * t0))};
            const POINT cq{int(std::lround(p.x + (q.x - p.x) * t1)),
                           int(std::lround(p.y + (q.y - p.y) * t1))};
            p = cp, q = cq;
        }
        gfx::LineDDA(p.x, p.y, q.x, q.y, [&](int x, int y) {
            if (x - tx <= pt.x && pt.x <= x + tx && y - ty <= pt.y && pt.y <= y + ty)
                hit = true;
        });
        // LineDDA leaves out the end point; the last segment's end is a curve pixel as well.
        if (!hit && i + 1 == points.size() && q.x - tx <= pt.x && pt.x <= q.x + tx &&
            q.y - ty <= pt.y && pt.y <= q.y + ty)
            hit = true;
    }
    return hit;
}

// Returns the visibility of handle 1 and handle 2 for the point in m_InternalSelectedPoint. An
// index beyond the last key falls back to key 0; no selection or no curve data shows neither.
std::pair<bool, bool> CSplineEditor::GetVisibleHandles(CBaseParameter* parameter,
                                                       const SplineKeyFlags* keyFlags) const {
    CKeyView k(parameter);
    const int n = k.Count();
    int s = m_InternalSelectedPoint;
    if (s >= n)
        s = 0;
    if (s < 0 || !k.Curve(s))
        return {false, false};
    const CParameterCPPoint& key = *k.Curve(s);
    const bool h1 = key.IsHandle1Set(), h2 = key.IsHandle2Set();
    // Handle 1 shapes the segment arriving from the previous key, so the first key never passes
    // this test.
    const bool prevCurve = s > 0 && k.Curve(s - 1)->IsCurveBuilt();
    if (k.Kind() == 15)
        return {h1 && prevCurve, h2};
    const bool flag = keyFlags && size_t(s) < keyFlags->size() ? (*keyFlags)[size_t(s)] != 0
                                                               : k.Spline(s)->GetSmooth();
    if (flag)
        return {h1 && prevCurve, k.Spline(s)->GetCurveType() == 3 && h2};
    // For a key that is not smooth both handles depend on one curve: the key's own when flags are
    // passed, otherwise the previous key's, or its own for key 0.
    const bool q = keyFlags ? key.IsCurveBuilt() : k.Curve(std::max(s - 1, 0))->IsCurveBuilt();
    return {h1 && q, h2 && q};
}

// The neighbouring key's position is passed along with the handle, with 0 and 1 standing in at the
// two ends of the curve. A key without curve data yields the point 0, 0.
POINT CSplineEditor::HandlePoint(const SplineDrawArea& a, CBaseParameter* parameter, int key,
                                 int handle, double min, double max) const {
    CKeyView k(parameter);
    const CParameterCPPoint* c = k.Curve(key);
    if (!c)
        return POINT{};
    const int n = k.Count();
    const double p = k.Position(key), v = k.Value(key);
    const CurveVector end =
        handle == 1
            ? c->GetHandle1End(p, v, min, max, key > 0 ? k.Position(key - 1) : 0.0, k.Divider())
            : c->GetHandle2End(p, v, min, max, key + 1 < n ? k.Position(key + 1) : 1.0,
                               k.Divider());
    return ValueToPoint(a, end.dx, end.dy);
}

// Returns 2, 1 or 0 for none; handle 2 wins where the boxes overlap. Visibility comes from the
// internal selection but the location from key, so key must be the selected one.
int CSplineEditor::HitHandle(const SplineDrawArea& a, int key, POINT pt) {
    if (!m_pActiveParameter)
        return 0;
    const auto [first, second] = GetVisibleHandles(m_pActiveParameter, nullptr);
    double lo = 0, hi = 0;
    GetParameterMinMaxValues(m_pActiveParameter, lo, hi);
    if (second && KeyBoxHit(HandlePoint(a, m_pActiveParameter, key, 2, lo, hi), pt))
        return 2;
    if (first && KeyBoxHit(HandlePoint(a, m_pActiveParameter, key, 1, lo, hi), pt))
        return 1;
    return 0;
}

} // namespace qc::ui
