// Mouse and keyboard editing of the spline editor: selecting and dragging keys and Bezier handles
// (snapping, neighbour limits, Shift locks), shifting the whole curve, arrow keys, the curve switch
// by click, double clicks, the undo record of a drag, the read-out and the tooltip text.

#include <algorithm>
#include <cmath>

#include "base/timecode/TimeCode.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/params/GridItem.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/KeyView.h"
#include "platform/win/Log.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DpiScale.h"
#include "settings/params/AppParams.h"
#include "ui/splineeditor/SplineEditor.h"

namespace qc::ui {
namespace {

// Half pi rounded to single precision, a little above the double value, so an angle of exactly
// pi/2 does not yet count as past vertical in MoveHandle.
constexpr double kHalfPi = 1.5707963705062866;
constexpr UINT_PTR kSwitchTimer = 0;

// Adding a half before truncating rounds a non-negative position to the nearest frame: 0.237 of
// 100 steps gives 23.7 + 0.5 = 24.2, hence frame 24.
int Frame(double p, int steps) {
    return int(std::trunc(p * steps + 0.5));
}

bool CtrlDown() {
    return (wk::GetKeyState(wk::VK_CONTROL) & 0x8000) != 0;
}

// Zero counts as positive, so the result is never 0 and can be used as a factor that picks a side.
double Sign(double v) {
    return v < 0 ? -1.0 : 1.0;
}

TimeCodeFormat FormatOf(const CBaseObject* object) {
    IProject* project = object ? object->GetProject() : nullptr;
    // Without an object or a project, time codes are formatted for 30 frames per second.
    return MakeTimeCodeFormatForRate(project ? project->GetFrameRate() : 30.0);
}

// The text of a value (stored units) as the labels and read-outs show it.
std::string ValueText(CBaseParameter* p, double value) {
    CKeyView k(p);
    switch (k.Kind()) {
    case 6:
        return p->FormatLongValue(int(std::lround(value)));
    case 7: {
        return p->FormatDoubleValue(value);
    }
    case 15:
        return FormatColorWithUnit(KeyLevelColor(ClampColorValue(value)), p->GetUnit());
    // Other kinds are shown as on/off. The cursor can stand between the two states, so the value
    // is cut at the middle: 0.5 reads as on, 0.49 as off.
    default:
        return p->FormatIntValue(value >= 0.5);
    }
}

} // namespace

// ---- publishing --------------------------------------------------------------------------------

void CSplineEditor::Publish() {
    Redraw();
    if (!m_pActiveParameter)
        return;
    m_pActiveParameter->UpdateGridItem();
    if (m_pObject) {
        GridRefreshContext context;
        int time = 0;
        m_pObject->GetLocalCursorTime(&time);
        context.time = time;
        context.duration = m_pObject->GetDuration();
        m_pActiveParameter->RefreshItemAtTime(context);
    }
    NotifyObjectChanged();
}

// Sets both selection indices from a drawn point. In modes below 2 any drawn point after the first
// stands for the last key, however many keys lie between: with 5 keys, drawn point 1 selects key
// 4. In other modes the two indices are equal. Needs an active parameter.
void CSplineEditor::SelectDrawnPoint(int index) {
    m_InternalSelectedPoint = index;
    const int n = CKeyView(m_pActiveParameter).Count();
    m_SelectedPoint = m_pActiveParameter->GetChangingMode() < 2 && index > 0 ? n - 1 : index;
}

// The factor that makes a handle's dy comparable with its dx, so that angles and lengths are
// measured as they look on screen. On an area of 400 x 200 with a range of 10 and divider 1 it is
// 2 * 10 = 20: a handle of dx 0.1 and dy 2 covers 40 pixels each way, and 2 / 20 = 0.1 gives 45
// degrees.
double CSplineEditor::HandleScale(const SplineDrawArea& a) {
    double lo = 0, hi = 0;
    GetParameterMinMaxValues(m_pActiveParameter, lo, hi);
    const double c = (a.height > 0 ? double(a.width) / a.height : 1.0) * (hi - lo) *
                     CKeyView(m_pActiveParameter).Divider();
    // The result is used as a divisor, so an empty or non-finite range falls back to 1.
    return c != 0 && std::isfinite(c) ? c : 1.0;
}

// ---- left button -------------------------------------------------------------------------------

void CSplineEditor::OnLButtonDown(UINT flags, POINT pt) {
    SetFocus();
    m_bSwitchedByTimer = false;
    m_SelectedHandle = -1;
    if (m_pActiveParameter) {
        const SplineDrawArea a = GetDrawArea();
        CKeyView k(m_pActiveParameter);
        const int mode = m_pActiveParameter->GetChangingMode();
        auto keyTest = [&] {
            if (m_bDragging)
                return;
            const int hit = HitPoint(a, m_pActiveParameter, pt);
            if (hit < 0)
                return;
            m_bDragging = true;
            m_DragStart = pt;
            SelectDrawnPoint(hit);
            wk::SetCursor(wk::LoadCursor(wk::IDC_HAND));
            Redraw();
            if (m_pEventor)
                m_pEventor->OnPointSelected();
        };
        auto handleTest = [&] {
            if (m_bDragging || mode != 4 || m_InternalSelectedPoint < 0 || k.Count() == 0)
                return;
            const int key = std::clamp(m_InternalSelectedPoint, 0, k.Count() - 1);
            // The origin of a handle drag is the key itself, not the pressed pixel, so
            // MoveHandle's offsets are the vector from the key to the cursor.
            m_DragStartPos = k.Position(key);
            m_DragStartValue = k.Value(key);
            const int h = HitHandle(a, key, pt);
            if (!h)
                return;
            m_SelectedHandle = h;
            m_bDragging = true;
            m_DragStart = pt;
            // Only inner keys couple their two handles, so only they need starting angles. Handle
            // 1 points left, hence its negated dx: both angles are then elevations above the
            // horizontal, and a straight tangent has elevations that add up to 0. The flag records
            // that both handles had no length at the press, which makes MoveHandle open them as a
            // mirrored pair.
            if (key > 0 && key + 1 < k.Count()) {
                CParameterCPPoint* c = k.Curve(key);
                const double s = HandleScale(a);
                const CurveVector h1 = c->GetHandle1(), h2 = c->GetHandle2();
                m_Handle1Angle = std::atan2(h1.dy / s, -h1.dx);
                m_Handle2Angle = std::atan2(h2.dy / s, h2.dx);
                c->SetHandlesWereZero(
                    std::fabs(h1.dx) + std::fabs(h1.dy) + std::fabs(h2.dx) + std::fabs(h2.dy) == 0);
            }
            wk::SetCursor(wk::LoadCursor(wk::IDC_HAND));
            Redraw();
            if (m_pEventor)
                m_pEventor->OnPointSelected();
        };
        // Both tests return at once when a drag has begun, so the first hit wins. Where a handle
        // and a key overlap, a plain press takes the key and Ctrl takes the handle.
        if (flags & wk::MK_CONTROL) {
            handleTest();
            keyTest();
        } else {
            keyTest();
            handleTest();
        }
        // The curve is tested last, so keys and handles on it stay reachable. ShiftCurve works
        // from each key's m_DragOrigin, so the key values have to be remembered here, before the
        // first move.
        if (!m_bDragging && k.Numeric() && HitCurve(a, m_pActiveParameter, pt)) {
            m_bDragging = m_bShifting = true;
            m_DragStart = pt;
            wk::SetCursor(wk::LoadCursor(wk::IDC_HAND));
            Redraw();
            if (k.Long())
                k.Long()->RememberKeyValues();
            else
                k.Double()->RememberKeyValues();
        }
    }
    // A press that grabbed nothing may choose another shown parameter. Only its index is noted;
    // OnLButtonUp and OnTimer complete the switch. Colour and boolean parameters (kinds 15 and 16)
    // are hit by their key points, the others along the curve. The first match in list order wins.
    if (!m_bDragging) {
        m_PendingParameter = -1;
        if (m_bSwitchOnClick) {
            const SplineDrawArea a = GetDrawArea();
            for (size_t i = 0; i < m_Parameters.size(); ++i) {
                CBaseParameter* p = m_Parameters[i];
                if (p == m_pActiveParameter || !IsParameterShown(p))
                    continue;
                const int kind = CKeyView(p).Kind();
                const bool under =
                    kind == 15 || kind == 16 ? HitPoint(a, p, pt) >= 0 : HitCurve(a, p, pt);
                if (under) {
                    m_PendingParameter = int(i);
                    break;
                }
            }
        }
    } else if (m_hWnd) {
        // With the capture, moves and the release still arrive when the pointer leaves the window
        // during the drag.
        SetCapture();
    }
}

void CSplineEditor::OnMouseMove(UINT, POINT pt) {
    if (!m_pActiveParameter)
        return;
    SplineDrawArea a = GetDrawArea();
    if (m_bDragging) {
        // A dead zone of 2 pixels (at 96 DPI) keeps a plain click from moving a key. Once the drag
        // has started the distance no longer matters, so the key can be brought back to where it
        // began.
        if (m_bDragStarted || std::abs(pt.x - m_DragStart.x) > wk::ScaleX(2) ||
            std::abs(pt.y - m_DragStart.y) > wk::ScaleY(2)) {
            // The snapshot has to be taken before the first change and once per drag, so that a
            // single undo returns to the state before the press.
            if (!m_bUndoRecorded && m_pObject) {
                if (auto* container = m_pObject->GetParent()) {
                    container->Snapshot(CUndoInfo("Undo control point move", 14, m_pObject));
                    container->SetModified(1);
                }
                m_bUndoRecorded = true;
            }
            m_bDragStarted = true;
            if (m_bShifting) {
                ShiftCurve(a, pt);
            } else {
                // The Shift lock is decided on the first move of a key drag and kept until its
                // end, even if Shift is released. At 96 DPI, 5 pixels right and 3 down lock Y, so
                // the value stays; 1 right and 6 down lock X, so the position stays. Handle drags
                // are not locked.
                if (m_SelectedHandle < 0) {
                    if (m_bMovingPoint) {
                        if (m_bLockY)
                            pt.y = m_DragStart.y;
                        if (m_bLockX)
                            pt.x = m_DragStart.x;
                    } else if (!(wk::GetKeyState(wk::VK_SHIFT) & 0x8000)) {
                        m_bLockX = m_bLockY = false;
                    } else {
                        m_bLockY = std::abs(pt.x - m_DragStart.x) > wk::ScaleX(2);
                        m_bLockX = !m_bLockY;
                        if (m_bLockY)
                            pt.y = m_DragStart.y;
                        else
                            pt.x = m_DragStart.x;
                    }
                }
                m_bMovingPoint = true;
                FixPointMoved(a, pt);
            }
            Publish();
            // The edit may have changed the geometry, so it is taken anew for the read-out below.
            a = GetDrawArea();
        }
    } else {
        bool hand = HitPoint(a, m_pActiveParameter, pt) >= 0;
        if (!hand && m_pActiveParameter->GetChangingMode() == 4 && m_InternalSelectedPoint >= 0) {
            const int n = CKeyView(m_pActiveParameter).Count();
            hand = n > 0 && HitHandle(a, std::min(m_InternalSelectedPoint, n - 1), pt) != 0;
        }
        if (hand)
            wk::SetCursor(wk::LoadCursor(wk::IDC_HAND));
    }
    // After a locked drag pt already carries the fixed coordinate, so the host and the status bar
    // see the locked position or value. PointToValue returns display units; the divider turns the
    // value into stored units.
    auto [position, value] = PointToValue(a, pt, false);
    value *= CKeyView(m_pActiveParameter).Divider();
    if (m_pEventor)
        m_pEventor->OnCursorMoved(position, value);
    ReadOut(position, value);
}

void CSplineEditor::ReadOut(double position, double value) {
    if (!m_pStatusBar || !m_pObject || !m_pObject->GetProject() || !m_pStatusBar->m_hWnd)
        return;
    // Without steps there is no frame to read out.
    const int f = m_nSteps > 0 ? Frame(position, m_nSteps) : 0;
    std::string text;
    CKeyView k(m_pActiveParameter);
    if (k.Kind() == 15) {
        const double raw = GetColorParamRawAt(m_pActiveParameter, f, m_pObject->GetDuration());
        std::uint32_t level = KeyColorLevel(ClampColorValue(raw));
        // Bits 16..23 come from the cursor's height, the lower 16 from the curve's colour at this
        // frame: a curve level of 0x405060 with a cursor value of 0xA01234 gives 0xA05060.
        level = (level & 0xFFFFu) | (ClampColorValue(value) & 0xFF0000u);
        text = FormatColorWithUnit(KeyLevelColor(level), m_pActiveParameter->GetUnit());
    } else {
        text = ValueText(m_pActiveParameter, value);
    }
    const std::string tc = m_nSteps > 0 ? FormatTimeCode(FormatOf(m_pObject), f, true) : "-";
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "X: %s / %d,  Y: %s", tc.c_str(), f, text.c_str());
    m_pStatusBar->SetPaneText(0, buffer);
}

// Applies a drag position to the selected key or handle; handles count only in mode 4. The curves
// are recalculated before the host is notified, so that it reads the finished result.
void CSplineEditor::FixPointMoved(const SplineDrawArea& a, POINT pt) {
    if (!m_pActiveParameter)
        return;
    auto [pos, value] = PointToValue(a, pt, true);
    value *= CKeyView(m_pActiveParameter).Divider();
    if (m_pActiveParameter->GetChangingMode() != 4 || m_SelectedHandle < 0)
        MoveKey(a, pt, pos, value);
    else if (m_InternalSelectedPoint >= 0)
        MoveHandle(a, pos, value);
    m_pActiveParameter->RecalcCurves();
    if (m_pEventor)
        m_pEventor->OnPointsChanged();
}

// Moves the selected drawn point, s, to pos and value in stored units, leaving a locked axis
// untouched. Inner points move both ways; the end points change only their value unless
// m_bMovableEnds is set.
void CSplineEditor::MoveKey(const SplineDrawArea& a, POINT pt, double pos, double value) {
    CKeyView k(m_pActiveParameter);
    const int n = k.Count();
    const int mode = m_pActiveParameter->GetChangingMode();
    const int s = m_InternalSelectedPoint;
    // The number of drawn points: modes below 2 show at most two. They therefore have no inner
    // point, and enter the branch below only with movable ends.
    const int d = mode < 2 ? std::min(n, 2) : n;
    const int N = m_nSteps;
    // Positions snap to frames; without steps they are kept as they are.
    auto quantise = [&](int f) { return N > 0 ? double(f) / N : pos; };
    auto frame = [&](double p) { return N > 0 ? Frame(p, N) : 0; };
    if ((s > 0 && s < d - 1) || m_bMovableEnds) {
        const auto& params = settings::GetAppParams();
        if (params.TimelineSnapping && !m_Markers.empty() && N > 0) {
            const int snap = wk::ScaleX(params.TimelineSnapSize);
            // 2.0 lies outside 0..1 and means no marker in reach. The distance is measured in
            // pixels, so it does not depend on the zoom, and the leftmost marker in reach is
            // taken: with 100 steps and markers 40 and 42 both near enough, pos becomes 0.40.
            double best = 2.0;
            for (int m : m_Markers)
                if (std::abs(ValueToPoint(a, double(m) / N, 0).x - pt.x) <= snap)
                    best = std::min(best, double(m) / N);
            if (best <= 1.0)
                pos = best;
        }
        if (mode >= 2) {
            if (s < 0 || s >= n) {
                QC_LOG_ERROR("Invalid index in m_InternalSelectedPoint: %i, %i", s, n);
                return;
            }
            double p = pos;
            // A key may meet its neighbours but not pass them, which keeps the key list in order.
            // The limits are compared as frames: between keys at frames 10 and 20 of 100, a drag
            // to 0.25 gives frame 25, is held at 20 and stored as 0.20. An end key is limited on
            // its inner side only.
            if (N > 0) {
                int f = frame(pos);
                if (s >= 1)
                    f = std::max(f, frame(k.Position(s - 1)));
                if (s < n - 1)
                    f = std::min(f, frame(k.Position(s + 1)));
                p = quantise(f);
            } else {
                if (s >= 1)
                    p = std::max(p, k.Position(s - 1));
                if (s < n - 1)
                    p = std::min(p, k.Position(s + 1));
            }
            if (!m_bLockX)
                k.SetPosition(s, p);
            if (!m_bLockY)
                k.SetValue(s, value);
        } else if (n > 0) {
            // Here the two drawn points are the first and last key, and each is limited by the
            // other; keys between them are left alone.
            const int last = n - 1;
            if (s == 0) {
                const double p = N > 0 ? quantise(std::min(frame(pos), frame(k.Position(last))))
                                       : std::min(pos, k.Position(last));
                if (!m_bLockX)
                    k.SetPosition(0, p);
                if (!m_bLockY) {
                    k.SetValue(0, value);
                    // Mode 0 holds one value for the whole curve, so both end keys are written
                    // together.
                    if (mode == 0)
                        k.SetValue(last, value);
                }
            } else {
                const double p = N > 0 ? quantise(std::max(frame(pos), frame(k.Position(0))))
                                       : std::max(pos, k.Position(0));
                if (!m_bLockX)
                    k.SetPosition(last, p);
                if (!m_bLockY) {
                    k.SetValue(last, value);
                    if (mode == 0)
                        k.SetValue(0, value);
                }
            }
        }
    } else if (!m_bLockY && n > 0) {
        if (mode == 0) {
            k.SetValue(0, value);
            k.SetValue(n - 1, value);
        } else {
            // No selection (-1) is treated like the first key.
            k.SetValue(s <= 0 ? 0 : n - 1, value);
        }
    }
    // With X locked no position has changed, so the linked parameters have nothing to take over.
    if (!m_bLockX)
        CopyLinkedKeyPositions(m_pActiveParameter, m_Parameters);
}

// Moves the selected handle of the selected key, then lets the other one follow. End keys have no
// coupling. On an inner key the other handle is either mirrored or turned by the same angle with
// its length kept, unless the drag is free.
void CSplineEditor::MoveHandle(const SplineDrawArea& a, double pos, double value) {
    CKeyView k(m_pActiveParameter);
    const int n = k.Count();
    if (n == 0)
        return;
    const int s = std::clamp(m_InternalSelectedPoint, 0, n - 1);
    CParameterCPPoint* key = k.Curve(s);
    if (!key)
        return;
    const bool isEnd = s == 0 || s == n - 1;
    const double c = HandleScale(a);
    double lo = 0, hi = 0;
    GetParameterMinMaxValues(m_pActiveParameter, lo, hi);
    const int divider = k.Divider();
    const double p = k.Position(s), v = k.Value(s);
    const double limit1 = s > 0 ? k.Position(s - 1) : 0.0;
    const double limit2 = s + 1 < n ? k.Position(s + 1) : 1.0;
    const double dp = pos - m_DragStartPos, dv = value - m_DragStartValue;
    // Ctrl, or a colour parameter, moves one handle of an inner key alone. That is not possible
    // while the handles had no length at the press, since such a pair is first opened
    // symmetrically.
    const bool free = isEnd || (!key->GetHandlesWereZero() && (CtrlDown() || k.Kind() == 15));
    const CurveVector h1 = key->GetHandle1(), h2 = key->GetHandle2();
    // Judged on the handles before this move. Two empty handles also add up to 0, so they count as
    // opposite and the pair grows as a mirror image.
    const bool opposite = !isEnd && std::fabs(h1.dx + h2.dx) + std::fabs(h1.dy + h2.dy) < 1e-7;
    auto move = [&](int which) {
        if (which == 1) {
            key->SetHandle1FromDrag(p, v, dp, dv, lo, hi, limit1, divider);
            key->SetFlag(kCurveHandle1Set, true);
        } else {
            key->SetHandle2FromDrag(p, v, dp, dv, lo, hi, limit2, divider);
            key->SetFlag(kCurveHandle2Set, true);
        }
    };
    move(m_SelectedHandle);
    if (free) {
        // The angles are taken again after every free move, so that when Ctrl is released in
        // mid-drag the coupling goes on from the current shape and does not jump back to the one
        // at the press.
        if (!isEnd) {
            m_Handle1Angle = std::atan2(key->GetHandle1().dy / c, -key->GetHandle1().dx);
            m_Handle2Angle = std::atan2(key->GetHandle2().dy / c, key->GetHandle2().dx);
        }
        return;
    }
    const bool freeSpline = FreeSplineControlOn();
    if (m_SelectedHandle == 1) {
        const double L = std::hypot(h2.dx, h2.dy / c);
        const CurveVector n1 = key->GetHandle1();
        if (opposite) {
            key->SetHandle2(-n1.dx, -n1.dy);
        } else {
            // The sum of the two elevations stays what it was when the angles were recorded, so
            // the bend at the key is kept. From 20 and 10 degrees, raising handle 1 to 50 gives
            // handle 2 the angle 20 - 50 + 10 = -20.
            const double angle = m_Handle1Angle - std::atan2(n1.dy / c, -n1.dx) + m_Handle2Angle;
            // Beyond vertical, handle 2 would point back over its own key. It is stopped upright
            // and the dragged handle is set back to keep the sum: from 80 and 60 degrees, pulling
            // handle 1 to 20 asks for 120, so handle 2 stays at 90 and handle 1 goes to 140 - 90 =
            // 50. Free spline control lifts this limit.
            if (!freeSpline && std::fabs(angle) > kHalfPi) {
                key->SetHandle2(0, Sign(angle) * L * c);
                const double b = m_Handle1Angle + m_Handle2Angle - Sign(angle) * kHalfPi;
                const double M = std::hypot(n1.dx, n1.dy / c);
                key->SetHandle1(-std::cos(b) * M, std::sin(b) * M * c);
            } else {
                key->SetHandle2(std::cos(angle) * L, std::sin(angle) * L * c);
            }
        }
    } else {
        // The same rules with the roles exchanged; handle 1 points left, so its dx is negated when
        // read as an angle and when written back.
        const double L = std::hypot(h1.dx, h1.dy / c);
        const CurveVector n2 = key->GetHandle2();
        if (opposite) {
            key->SetHandle1(-n2.dx, -n2.dy);
        } else {
            const double angle = m_Handle2Angle - std::atan2(n2.dy / c, n2.dx) + m_Handle1Angle;
            if (!freeSpline && std::fabs(angle) > kHalfPi) {
                key->SetHandle1(-0.0, Sign(angle) * L * c);
                const double b = m_Handle1Angle + m_Handle2Angle - Sign(angle) * kHalfPi;
                const double M = std::hypot(n2.dx, n2.dy / c);
                key->SetHandle2(std::cos(b) * M, std::sin(b) * M * c);
            } else {
                key->SetHandle1(-std::cos(angle) * L, std::sin(angle) * L * c);
            }
        }
    }
}

void CSplineEditor::ShiftCurve(const SplineDrawArea& a, POINT pt) {
    CKeyView k(m_pActiveParameter);
    // The distance counts from the press, not from the last move, so keys held at the end of their
    // range regain their old spacing when the pointer comes back. Y grows downwards, hence start
    // minus current: 20 pixels up with a range of 10 over 200 pixels and divider 1 add 1.
    const double delta = double(m_DragStart.y - pt.y) * a.range / a.virtualHeight * k.Divider();
    if (auto* l = k.Long()) {
        for (auto& key : l->GetPoints())
            key->m_Value = l->ClampToRange(key->m_DragOrigin + delta);
    } else if (auto* d = k.Double()) {
        for (auto& key : d->GetPoints())
            key->m_Value = d->ClampValue(key->m_DragOrigin + delta, false);
    }
    m_pActiveParameter->RecalcCurves();
    if (m_pEventor)
        m_pEventor->OnCurveShifted();
}

void CSplineEditor::OnLButtonUp(UINT, POINT pt) {
    SetFocus();
    m_bSwitchedByTimer = false;
    if (m_pActiveParameter) {
        const bool wasDragging = m_bDragging;
        if (m_bDragging) {
            // Cleared before the capture is released: ReleaseCapture sends the capture change at
            // once, and OnCaptureChanged would otherwise treat it as an aborted drag and reset the
            // flags still needed below.
            m_bDragging = false;
            wk::ReleaseCapture();
            wk::SetCursor(wk::LoadCursor(wk::IDC_HAND));
        }
        if (wasDragging && m_bDragStarted) {
            const SplineDrawArea a = GetDrawArea();
            // The release point is applied as a last move, under the same locks as the moves
            // before it.
            if (m_bMovingPoint) {
                if (m_SelectedHandle < 0) {
                    if (m_bLockY)
                        pt.y = m_DragStart.y;
                    if (m_bLockX)
                        pt.x = m_DragStart.x;
                }
                FixPointMoved(a, pt);
            } else if (m_bShifting) {
                ShiftCurve(a, pt);
            }
            if (m_pObject)
                m_pObject->InvalidateRootWaveforms(0);
            Redraw();
        }
    }
    // The switch waits 250 ms so that a double click can still cancel it. The index is checked
    // again because the host can change the parameter list between press and release.
    if (m_PendingParameter >= 0 && size_t(m_PendingParameter) < m_Parameters.size() &&
        HitCurve(GetDrawArea(), m_Parameters[size_t(m_PendingParameter)], pt)) {
        SetTimer(kSwitchTimer, 250);
    } else {
        m_PendingParameter = -1;
    }
    if (m_bUndoRecorded && m_UpdateCommandBars)
        m_UpdateCommandBars();
    m_bMovingPoint = m_bLockY = m_bLockX = m_bShifting = m_bDragStarted = m_bUndoRecorded = false;
}

void CSplineEditor::OnCaptureChanged(wk::Wnd* other) {
    // The capture was lost in mid-drag, for instance to another window. The drag ends where it
    // stands: values already changed are kept, and only the drag state is cleared.
    if (m_bDragging && other != this) {
        if (m_bDragStarted)
            Invalidate(FALSE);
        m_bDragging = m_bMovingPoint = m_bSwitchedByTimer = m_bLockX = m_bLockY = false;
        m_bShifting = m_bDragStarted = m_bUndoRecorded = false;
        m_PendingParameter = -1;
    }
}

void CSplineEditor::OnTimer(UINT_PTR id) {
    // Windows timers repeat, so it is stopped on its first tick. A double click in the meantime
    // has set the pending index to -1, and nothing is switched.
    KillTimer(id);
    if (m_PendingParameter < 0 || size_t(m_PendingParameter) >= m_Parameters.size())
        return;
    // Lets OnLButtonDblClk ignore a double click whose first click has already switched the curve;
    // the next ordinary press clears it.
    m_bSwitchedByTimer = true;
    m_pActiveParameter = m_Parameters[size_t(m_PendingParameter)];
    m_PendingParameter = -1;
    SelectPoint(-1);
    if (m_pEventor)
        m_pEventor->OnPointsChanged();
    UpdateScrollBar(true);
    if (m_pEventor)
        m_pEventor->OnActiveParameterChanged();
    Redraw();
    NotifyObjectChanged();
}

void CSplineEditor::OnLButtonDblClk(UINT, POINT pt) {
    m_PendingParameter = -1;
    // This double click began on the parameter active before the switch, so it is not reported for
    // the new one.
    if (m_bSwitchedByTimer) {
        m_bSwitchedByTimer = false;
        return;
    }
    if (!m_pActiveParameter)
        return;
    SetFocus();
    const SplineDrawArea a = GetDrawArea();
    auto [pos, value] = PointToValue(a, pt, true);
    CKeyView k(m_pActiveParameter);
    int index = -1;
    int h = 0;
    bool done = false;
    if (m_pActiveParameter->GetChangingMode() == 4 && m_InternalSelectedPoint >= 0 &&
        k.Count() > 0) {
        const int key = std::clamp(m_InternalSelectedPoint, 0, k.Count() - 1);
        h = HitHandle(a, key, pt);
        if (h) {
            SplinePoints points;
            BuildCurvePoints(a, m_pActiveParameter, points, nullptr, false, false);
            // A short handle can lie on its own key. The key then wins, even with Ctrl down, so it
            // can still be opened by a double click.
            if (size_t(key) < points.size() && InKeyBox(points[size_t(key)], pt)) {
                index = key;
                done = true;
            }
        }
    }
    if (!done) {
        // Otherwise Ctrl prefers the handle, a plain double click a key and then the handle. The
        // handle number becomes the code for the host: handle 2 gives -10 * 2 = -20.
        if (h && CtrlDown())
            index = -10 * h;
        else if (const int hit = HitPoint(a, m_pActiveParameter, pt); hit >= 0)
            index = hit;
        else
            index = h ? -10 * h : -1;
    }
    if (m_pEventor)
        m_pEventor->OnDoubleClick(index, pos, value * k.Divider());
}

// Selects the key under the pointer before OnRButtonUp asks for the context menu, so the menu acts
// on that key. A miss keeps the selection.
void CSplineEditor::OnRButtonDown(UINT, POINT pt) {
    SetFocus();
    if (!m_pActiveParameter)
        return;
    const int hit = HitPoint(GetDrawArea(), m_pActiveParameter, pt);
    if (hit < 0)
        return;
    SelectDrawnPoint(hit);
    m_SelectedHandle = -1;
    wk::SetCursor(wk::LoadCursor(wk::IDC_HAND));
    Redraw();
    if (m_pEventor)
        m_pEventor->OnPointSelected();
}

void CSplineEditor::OnRButtonUp(UINT, POINT) {
    SetFocus();
    if (m_pActiveParameter && m_pEventor)
        m_pEventor->OnContextMenu();
}

UINT CSplineEditor::OnGetDlgCode() {
    // In keyboard mode only the arrows are claimed, so Tab, Enter and Esc keep working in the
    // dialog. Otherwise all keys come here and OnKeyDown passes them to the host.
    return UINT(m_bKeyboard ? wk::DLGC_WANTARROWS : wk::DLGC_WANTALLKEYS);
}

void CSplineEditor::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (!m_pActiveParameter)
        return;
    CKeyView k(m_pActiveParameter);
    const int s = m_InternalSelectedPoint;
    const bool arrow = key == UINT(wk::VK_LEFT) || key == UINT(wk::VK_RIGHT) ||
                       key == UINT(wk::VK_UP) || key == UINT(wk::VK_DOWN);
    if (!arrow || !m_bKeyboard || s < 0 || s >= k.Count()) {
        if (m_pEventor)
            m_pEventor->OnKeyDown(key, repeat, flags);
        return;
    }
    if (key == UINT(wk::VK_LEFT) || key == UINT(wk::VK_RIGHT)) {
        // One press moves the key by one frame and no further than its neighbours: with 100 steps
        // a key at 0.30 goes to 0.31, or to 0.305 if the next key is there. Without steps the key
        // stays in place.
        const double step = m_nSteps > 0 ? 1.0 / m_nSteps : 0.0;
        const double lo = s > 0 ? k.Position(s - 1) : 0.0;
        const double hi = s + 1 < k.Count() ? k.Position(s + 1) : 1.0;
        const double p = k.Position(s) + (key == UINT(wk::VK_LEFT) ? -step : step);
        k.SetPosition(s, std::clamp(p, lo, hi));
        k.Recalc();
    } else {
        const double sign = key == UINT(wk::VK_UP) ? 1.0 : -1.0;
        // A boolean key has no step: up switches it on, down off.
        if (k.Kind() == 16) {
            k.SetValue(s, sign > 0 ? 1.0 : 0.0);
            k.Recalc();
        } else if (k.Numeric()) {
            // The step is in display units and the key in stored units, hence the divider.
            const double step = m_pActiveParameter->GetStepRatio() * k.Divider();
            k.SetValue(s, k.Value(s) + sign * step);
            k.Recalc();
        }
    }
    if (m_pEventor)
        m_pEventor->OnPointsChanged();
    Publish();
}

// Looks for a key of the active parameter first, then for a curve in list order; the text stays
// empty when neither is under the pointer.
void CSplineEditor::UpdateToolTipText(POINT pt) {
    m_ToolTipText.clear();
    if (!m_pActiveParameter)
        return;
    const SplineDrawArea a = GetDrawArea();
    auto displayName = [](const CBaseParameter* p) {
        const CBaseParameter* owner = p->GetOwner();
        return owner ? owner->GetCaption() + ": " + p->GetCaption() : p->GetCaption();
    };
    const int hit = HitPoint(a, m_pActiveParameter, pt);
    if (hit >= 0) {
        CKeyView k(m_pActiveParameter);
        // The same mapping from drawn point to key as in SelectDrawnPoint.
        const int key = m_pActiveParameter->GetChangingMode() < 2 && hit > 0 ? k.Count() - 1 : hit;
        if (m_pObject && m_pObject->GetProject()) {
            const int f = int(std::lround(k.Position(key) * m_nSteps));
            std::string valueText;
            switch (k.Kind()) {
            case 6:
                valueText = FormatValueWithUnit(int(k.Value(key)), k.Divider(),
                                                m_pActiveParameter->GetUnit());
                break;
            case 7:
                valueText = FormatDoubleWithUnit(k.Value(key), m_pActiveParameter->GetUnit());
                break;
            case 15:
                valueText = FormatColorWithUnit(k.Color()->GetKeyPoint(key)->m_Value,
                                                m_pActiveParameter->GetUnit());
                break;
            default:
                valueText = FormatBoolWithUnit(k.Value(key) != 0, m_pActiveParameter->GetUnit());
            }
            char buffer[1024];
            std::snprintf(buffer, sizeof buffer, "%s\n\nX: %s / %d\nY: %s",
                          displayName(m_pActiveParameter).c_str(),
                          FormatTimeCode(FormatOf(m_pObject), f, true).c_str(), f,
                          valueText.c_str());
            m_ToolTipText = buffer;
        } else {
            m_ToolTipText = displayName(m_pActiveParameter);
        }
        return;
    }
    for (CBaseParameter* p : m_Parameters) {
        // Parameters that are not shown cannot be hit, and colour parameters are named only
        // through their key points above.
        if ((p != m_pActiveParameter && !IsParameterShown(p)) || CKeyView(p).Kind() == 15)
            continue;
        if (HitCurve(a, p, pt)) {
            m_ToolTipText = displayName(p);
            return;
        }
    }
}

} // namespace qc::ui
