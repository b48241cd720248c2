/*
 * Lets the user change whole and double numbers by dragging sideways over the value text.
 * DragValue turns the pixel distance into a delta with the step from RangeAndStep, clamps the sum
 * to the spin's range and stores it. The part being dragged is kept in m_nDragZone, which is
 * passed on when the value is drawn.
 */
#include "ui/propertygrid/PropertyGridItemNumber.h"

#include <algorithm>
#include <cstdlib>

#include "model/params/GridItemHelpers.h"
#include "ui/propertygrid/ValueDrag.h"

namespace qc::ui {

namespace {

// The spin's range (0..0 without a spin) and the step of one drag movement.
struct DragRange {
    long long lo = 0, hi = 0;
    long long step = 1;
};

DragRange RangeAndStep(const wk::PGItem* item, int dragStep) {
    DragRange r;
    if (const wk::PGInplaceSpin* spin = item->GetInplaceSpin())
        r.lo = spin->GetMin(), r.hi = spin->GetMax();
    r.step = dragStep;
    // With Ctrl, a range of 0 to 1000 and step 1 give 10, while 0 to 50 stays at 1 because 50 /
    // 100 is 0 in whole numbers. Without a range the step is ten times as large.
    if (DragCtrlDown())
        r.step = r.lo == r.hi ? r.step * 10 : std::max(r.step, (r.hi - r.lo) / 100);
    return r;
}

template <class T> T ClampToRange(T value, const DragRange& r) {
    if (r.lo == 0 && r.hi == 0)
        return value;
    // std::clamp needs an upper limit not below the lower one, hence the max.
    return std::clamp(value, T(r.lo), T(std::max(r.lo, r.hi)));
}

} // namespace

int CPropertyGridItemNumber::HitTestDragPart(wk::PGView* view, POINT pt) {
    return HitTestValueText(this, view, pt, false);
}

void CPropertyGridItemNumber::DragValue(int part, int dx, int) {
    // Stored before the test, so a negative part resets the zone without touching the value.
    m_nDragZone = part;
    if (part < 0)
        return;
    const DragRange r = RangeAndStep(this, m_nStep);
    const long long delta = DragAmount<long long>(dx, r.step);
    if (delta == 0)
        return;
    const long long value = ClampToRange<long long>(GetNumber() + delta, r);
    // Adding in 64 bits and limiting to 32 keeps a drag without a spin from wrapping at the ends.
    wk::PGItemNumber::SetNumber(long(std::clamp<long long>(value, -2147483648LL, 2147483647LL)));
}

wk::HCURSOR CPropertyGridItemNumber::GetDragCursor(wk::PGView* view, POINT pt) {
    return DragCursorForPart(HitTestDragPart(view, pt));
}

bool CPropertyGridItemNumber::OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) {
    return DrawValueWithDragPart(ctx, rcValue, this, m_nDragZone);
}

int CPropertyGridItemDouble::HitTestDragPart(wk::PGView* view, POINT pt) {
    return HitTestValueText(this, view, pt, false);
}

void CPropertyGridItemDouble::DragValue(int part, int dx, int) {
    m_nDragZone = part;
    if (part < 0)
        return;
    const DragRange r = RangeAndStep(this, m_nStep);
    const double delta = DragAmount<double>(dx, double(r.step), true);
    if (delta == 0)
        return;
    SetDouble(ClampToRange<double>(m_dValue + delta, r));
}

wk::HCURSOR CPropertyGridItemDouble::GetDragCursor(wk::PGView* view, POINT pt) {
    return DragCursorForPart(HitTestDragPart(view, pt));
}

bool CPropertyGridItemDouble::OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) {
    return DrawValueWithDragPart(ctx, rcValue, this, m_nDragZone);
}

CPropertyGridItemDouble::CPropertyGridItemDouble(const std::string& caption, double value)
    : TGridRow(caption) {
    SetDouble(value);
    SetDefaultValue(wk::PGItem::GetValue());
}

void CPropertyGridItemDouble::SetDouble(double value) {
    m_dValue = value;
    wk::PGItem::SetValue(FormatDoubleWithUnit(value, {}));
}

void CPropertyGridItemDouble::SetValue(const std::string& value) {
    // Reads a leading number and gives 0 when there is none; the text is then formatted afresh.
    SetDouble(std::strtod(value.c_str(), nullptr));
}

} // namespace qc::ui
