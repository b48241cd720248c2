/*
 * Ties a page's slider rows and range strips to the colour web. WebChannelSliders carries the
 * selection's hue, saturation and lightness, while WebRangeStrips carries the ranges and fades.
 * Attach has to come first, because the painting and showing code does nothing without its
 * windows. After that, the Show methods bring the web's values into the controls, and OnChanged,
 * ToWeb and ResetToWeb take the controls' values back to the web. When a slider is let go,
 * EndWebRowDrag closes the drag that OnChanged opened. The sliders count in whole degrees and
 * percent, the strips in tenths, and the web in fractions, so nearly every path scales its values.
 */
#include "ui/colorpages/WebPageRows.h"

#include <cmath>
#include <cstdio>

#include "platform/window/core/DpiScale.h"

namespace qc::ui {

// ---- the slider rows ----------------------------------------------------------------------------

void WebChannelSliders::Attach(wk::Dialog& page, const std::array<UINT, 3>& sliderIds,
                               const std::array<UINT, 3>& offsetIds, WebPointFields& fields) {
    // The page and the fields are kept by address and used by later calls, so both must outlive
    // this object's use.
    m_pPage = &page;
    m_pFields = &fields;
    m_OffsetIds = offsetIds;
    // Minimum, maximum and start for hue in degrees, saturation in percent with 100 as neutral,
    // and lightness as an offset in percent.
    static constexpr int kRange[3][3] = {{0, 360, 0}, {0, 150, 100}, {-100, 100, 0}};
    for (int i = 0; i < 3; ++i) {
        CSliderBackgroundCtrl& slider = m_Sliders[std::size_t(i)];
        slider.SubclassWindow(page.GetDlgItemHwnd(sliderIds[std::size_t(i)]));
        slider.SetRange(kRange[i][0], kRange[i][1]);
        slider.SetPos(kRange[i][2]);
    }
    PaintHue();
    ResetSaturation();
    PaintLightness();
}

// Finds the row whose window handle the message parameter carries, or -1. The handle is tested
// first so that a zero parameter can't match a slider that was never attached.
int WebChannelSliders::SliderOf(WPARAM w) const {
    for (int i = 0; i < 3; ++i)
        if (m_Sliders[std::size_t(i)].m_hWnd && m_Sliders[std::size_t(i)].m_hWnd == wk::HWND(w))
            return i;
    return -1;
}

void WebChannelSliders::Enable(bool enable) {
    for (CSliderBackgroundCtrl& slider : m_Sliders)
        if (slider.GetSafeHwnd())
            slider.EnableWindow(enable);
    if (m_pPage)
        for (UINT id : m_OffsetIds)
            if (wk::Wnd* label = m_pPage->GetDlgItem(id))
                label->EnableWindow(enable);
}

void WebChannelSliders::PaintHue() {
    CSliderBackgroundCtrl& s = m_Sliders[0];
    if (!s.GetSafeHwnd())
        return;
    CPaletteManipulation::FillHSLGradient(&s.GetBackgroundImage(), s, s.GetTrackMargin(), -1, 1,
                                          0.5);
    s.SetBackgroundGreyed(false);
    s.Invalidate(FALSE);
}

void WebChannelSliders::PaintLightness() {
    CSliderBackgroundCtrl& s = m_Sliders[2];
    if (!s.GetSafeHwnd())
        return;
    CPaletteManipulation::FillHSLGradient(&s.GetBackgroundImage(), s, s.GetTrackMargin(), 0, 0, -1);
    s.Invalidate(FALSE);
}

// Paints the same gradient as the lightness row, for when the selection has no single hue to show.
// Clearing the valid flag makes the next PaintSaturationForHue paint afresh even if the hue field
// hasn't moved.
void WebChannelSliders::ResetSaturation() {
    CSliderBackgroundCtrl& s = m_Sliders[1];
    if (!s.GetSafeHwnd())
        return;
    CPaletteManipulation::FillHSLGradient(&s.GetBackgroundImage(), s, s.GetTrackMargin(), 0, 0, -1);
    m_bSatGradientValid = false;
    s.SetBackgroundGreyed(false);
    s.Invalidate(FALSE);
}

// Takes the hue as a fraction of a turn, but decides whether to repaint from the hue field's
// position, which is finer than the slider's whole degrees. The field must therefore hold the new
// hue before this is called, or the old gradient stays.
void WebChannelSliders::PaintSaturationForHue(double hue) {
    CSliderBackgroundCtrl& s = m_Sliders[1];
    if (!s.GetSafeHwnd())
        return;
    CSlideredSpinEdit* hueField = m_pFields ? m_pFields->edits[0] : nullptr;
    const int shown = hueField && hueField->GetSafeHwnd() ? hueField->GetPos() : 0;
    // A greyed background is painted again even for the same hue, since this is also where the
    // grey is taken off.
    if (m_bSatGradientValid && shown == m_nSatGradientHue && !s.IsBackgroundGreyed())
        return;
    CPaletteManipulation::FillHSLGradient(&s.GetBackgroundImage(), s, s.GetTrackMargin(),
                                          hue * 360.0, -1, 0.5);
    ++m_nSatGradientPaints;
    m_nSatGradientHue = shown;
    m_bSatGradientValid = true;
    s.SetBackgroundGreyed(false);
    s.Invalidate(FALSE);
}

// With nothing selected the sliders keep their positions and only the labels are hidden. A shared
// value switches its slider to direct setting: a hue of 0.25 goes to 360 x 0.25 = 90.
void WebChannelSliders::Show(const colorweb::ColorWebSelectionSummary& summary, bool any) {
    const std::optional<double> values[3] = {summary.hue, summary.saturation, summary.lightness};
    if (any) {
        const double scales[3] = {360, 100, 100};
        // The middles of the three slider ranges, which leave equal room to drag either way.
        const int mixed[3] = {180, 75, 0};
        for (int i = 0; i < 3; ++i) {
            CSliderBackgroundCtrl& slider = m_Sliders[std::size_t(i)];
            if (!slider.GetSafeHwnd())
                continue;
            if (values[i]) {
                slider.SetDeferredDrag(false);
                slider.SetPos(int(std::lround(*values[i] * scales[i])));
            } else {
                // A mixed selection: the slider moves every point by its drag from the middle.
                slider.SetPosNoRedraw(mixed[i]);
                slider.SetDeferredDrag(true);
                slider.SetPos(mixed[i]);
            }
        }
        // The tinted gradient needs one hue and one saturation common to the selection; if either
        // is mixed, the plain one is shown.
        if (summary.hue && summary.saturation)
            PaintSaturationForHue(*summary.hue);
        else
            ResetSaturation();
    }
    // A mixed value shows "+0" in place of its field.
    if (m_pPage)
        for (int i = 0; i < 3; ++i)
            if (wk::Wnd* label = m_pPage->GetDlgItem(m_OffsetIds[std::size_t(i)])) {
                const bool shown = any && !values[i];
                label->SetWindowText(shown ? "+0" : "");
                label->ShowWindow(shown ? wk::SW_SHOW : wk::SW_HIDE);
            }
}

// Takes the value in slider units, so degrees or percent and not a fraction. The slider moves only
// when the rounded value differs, but a hue change below one degree, such as 180.0 to 180.4, is
// still passed on to the saturation gradient.
void WebChannelSliders::FollowField(int component, double value) {
    CSliderBackgroundCtrl& slider = m_Sliders[std::size_t(component)];
    if (slider.GetSafeHwnd() && slider.GetPos() != int(std::lround(value))) {
        slider.SetDeferredDrag(false);
        slider.SetPos(int(std::lround(value)));
    }
    if (component == 0)
        PaintSaturationForHue(value / 360.0);
}

// Works in one of two ways: a slider in deferred drag shifts the selected points by its delta and
// keeps their differences, while otherwise its position is written to them as one common value.
// Returns false, with no drag opened, when no point is selected.
bool WebChannelSliders::OnChanged(CSpiderwebControl& web, int component) {
    if (!web.Web().FirstSelectedPoint())
        return false;
    m_bInDrag = true;
    CSliderBackgroundCtrl& slider = m_Sliders[std::size_t(component)];
    colorweb::CColorWeb& points = web.Web();
    if (slider.IsDeferredDragging()) {
        const int c = component == 2 ? slider.GetClampedDragDelta() : slider.GetDragDelta();
        // The drag is opened on the web during the first move, before any shift is applied.
        if (slider.GetDragMoveCount() < 2)
            points.BeginDrag();
        // A delta of 90 on the hue row shifts by 90 / 360 = 0.25 of a turn, and -20 on the
        // saturation row by -0.2.
        points.ShiftSelection(component == 0 ? c / 360.0 : 0, component == 1 ? c / 100.0 : 0,
                              component == 2 ? c / 100.0 : 0);
        char text[32];
        std::snprintf(text, sizeof text, component == 0 ? "%+d\xC2\xB0" : "%+d%%", c);
        if (m_pPage)
            if (wk::Wnd* label = m_pPage->GetDlgItem(m_OffsetIds[std::size_t(component)]))
                label->SetWindowText(text);
        if (component < 2)
            ResetSaturation();
    } else {
        // A hue position of 90 sets 0.25 on the points and 9000 in the field, which counts in
        // hundredths. The field is set before the gradient is painted because
        // PaintSaturationForHue reads it.
        const int c = slider.GetPos();
        points.SetSelectedComponent(component, component == 0 ? c / 360.0 : c / 100.0, true);
        if (m_pFields && m_pFields->edits[std::size_t(component)])
            m_pFields->edits[std::size_t(component)]->SetPos(c * 100);
        if (component == 0)
            PaintSaturationForHue(c / 360.0);
    }
    web.Repaint();
    slider.Invalidate(FALSE);
    web.StartLutTimer();
    return true;
}

// The drag is ended before the summary is read. For a single point the saturation the web really
// holds then goes back to the controls: 0.8125 gives 8125 in the field and 81 on the slider.
void WebChannelSliders::OnReleased(CSpiderwebControl& web) {
    m_bInDrag = false;
    web.Web().EndDrag(false);
    const colorweb::ColorWebSelectionSummary summary = web.Web().GetSelectionSummary();
    if (summary.count == 1 && summary.saturation) {
        if (m_pFields && m_pFields->edits[1])
            m_pFields->edits[1]->SetPos(int(std::trunc(*summary.saturation * 10000)));
        m_Sliders[1].SetDeferredDrag(false);
        m_Sliders[1].SetPos(int(std::lround(*summary.saturation * 100)));
    }
}

bool EndWebRowDrag(WebChannelSliders& sliders, WPARAM w, CSpiderwebControl& web,
                   bool& enableNotify) {
    // The page's notify flag is held false while OnReleased sets the field and slider, then put
    // back to its former value, so a caller that had it off keeps it off.
    if (sliders.SliderOf(w) >= 0) {
        const bool saved = enableNotify;
        enableNotify = false;
        sliders.OnReleased(web);
        enableNotify = saved;
        return true;
    }
    if (web.IsRangeOverlayShown()) {
        web.ShowRangeOverlay(false);
        web.Repaint();
    }
    // False also covers a release that just hid the range overlay; true means that one of the
    // sliders was let go.
    return false;
}

// ---- the range strips ---------------------------------------------------------------------------

void WebRangeStrips::Attach(wk::Dialog& page, const std::array<UINT, 3>& ids, bool vertical,
                            const std::string& tip) {
    static constexpr const char* kSuffixes[3] = {"\xC2\xB0", "%", "%"};
    m_bVertical = vertical;
    for (int row = 0; row < 3; ++row) {
        CSliderBackgroundCtrlVert& r = m_Strips[std::size_t(row)];
        r.SetVertical(vertical);
        r.SubclassWindow(page.GetDlgItemHwnd(ids[std::size_t(row)]));
        r.SetDeferredDrag(false);
        r.SetAutoDragFactor(false);
        // The divisor follows the display scale: a scaled value of 2 gives a factor of 0.5, and 4
        // gives 0.25.
        r.SetDragFactor(1.0 / (vertical ? wk::ScaleY(2) : wk::ScaleX(2)));
        r.SetCyclic(row == 0);
        r.SetValueSuffix(kSuffixes[row]);
        // Tenths of a degree for hue and tenths of a percent for the others; each strip starts
        // with its full range selected.
        r.SetRange(0, row == 0 ? 3600 : 1000);
        r.SetValues(0, row == 0 ? 3600 : 1000);
        r.SetLowColor(100, 100, 205);
        r.SetLowHotColor(150, 150, 245);
        r.SetLowBorderColor(56, 56, 177);
        r.SetHighColor(200, 200, 230);
        r.SetHighHotColor(230, 230, 255);
        r.SetHighBorderColor(50, 50, 100);
        r.SetTipCaption(tip);
        r.CreateValueTip();
    }
    // Must be set before Paint, which returns at once while it is false.
    m_bAttached = true;
    Paint();
}

// Accepts the strip's handle in either message parameter, and returns -1 when neither matches.
int WebRangeStrips::RowOf(WPARAM w, LPARAM l) const {
    for (int row = 0; row < 3; ++row) {
        const wk::HWND h = m_Strips[std::size_t(row)].m_hWnd;
        if (h && (h == wk::HWND(w) || h == wk::HWND(l)))
            return row;
    }
    return -1;
}

void WebRangeStrips::Enable(bool enable) {
    for (auto& r : m_Strips)
        if (r.GetSafeHwnd()) {
            r.EnableWindow(enable);
            r.SetBackgroundGreyed(!enable);
            r.Invalidate(FALSE);
        }
}

void WebRangeStrips::Paint() {
    if (!m_bAttached)
        return;
    // Hue all round at full saturation, saturation at the hue range's middle hue, lightness from
    // black to white.
    struct Area {
        int w, h, margin;
    };
    auto area = [this](CSliderBackgroundCtrlVert& s) {
        RECT r{};
        s.GetClientRect(&r);
        return Area{r.right - r.left, r.bottom - r.top,
                    m_bVertical ? s.GetTrackMarginY() : s.GetTrackMarginX()};
    };
    const Area hue = area(m_Strips[0]), sat = area(m_Strips[1]), light = area(m_Strips[2]);
    CPaletteManipulation::FillHueSaturationGradient(&m_Strips[0].GetBackgroundImage(), hue.w, hue.h,
                                                    hue.margin, -1, 1, m_bVertical);
    // The saturation strip's colours depend on the hue strip's current values, so Paint has to run
    // again whenever the hue range moves, as Show and ToWeb do.
    int lo = 0, hi = 0;
    m_Strips[0].GetValues(lo, hi);
    CPaletteManipulation::FillSaturationForHueRange(&m_Strips[1].GetBackgroundImage(), sat.w, sat.h,
                                                    sat.margin, lo, hi, m_bVertical);
    CPaletteManipulation::FillGrayRamp(&m_Strips[2].GetBackgroundImage(), light.w, light.h,
                                       light.margin, m_bVertical);
    for (auto& r : m_Strips)
        r.Invalidate(FALSE);
}

// Sets only what differs and returns whether anything did. Ranges are compared in strip units, so
// a hue range of 0.25 to 0.5 is checked as 900 to 1800. It does nothing before Attach or when the
// web has fewer than six range values.
bool WebRangeStrips::Show(const colorweb::CColorWeb& web) {
    const std::vector<double>& ranges = web.m_Ranges;
    if (ranges.size() < 6 || !m_bAttached)
        return false;
    bool moved = false, hueMoved = false;
    for (int row = 0; row < 3; ++row) {
        CSliderBackgroundCtrlVert& strip = m_Strips[std::size_t(row)];
        const double scale = row == 0 ? 3600 : 1000;
        const int lo = int(std::lround(ranges[std::size_t(2 * row)] * scale));
        const int hi = int(std::lround(ranges[std::size_t(2 * row + 1)] * scale));
        int a = 0, b = 0;
        strip.GetValues(a, b);
        bool changed = false;
        if (a != lo || b != hi) {
            strip.SetValues(lo, hi);
            changed = true;
            hueMoved = hueMoved || row == 0;
        }
        // The fades: the hue's as width and balance, the others' below and above.
        double fa = row == 0 ? web.m_HueFadeWidth : 0, fb = row == 0 ? web.m_HueFadeBalance : 0;
        if (row > 0 && web.m_Fades.size() >= 6)
            fa = web.m_Fades[std::size_t(2 * row)], fb = web.m_Fades[std::size_t(2 * row + 1)];
        double sa = 0, sb = 0;
        strip.GetSoftness(sa, sb);
        if (sa != fa || sb != fb) {
            strip.SetSoftness(fa, fb);
            changed = true;
        }
        if (changed)
            strip.Invalidate(FALSE);
        moved = moved || changed;
    }
    // Left until after the loop, when the hue strip already holds its new values.
    if (hueMoved)
        Paint();
    return moved;
}

// Writes one row's range to the web: 900 on the hue strip becomes 0.25 of a turn, and 250 on
// another becomes 0.25. Unlike OnChanged it does not itself call Repaint or StartLutTimer.
void WebRangeStrips::ToWeb(CSpiderwebControl& web, int row) {
    int lo = 0, hi = 0;
    m_Strips[std::size_t(row)].GetValues(lo, hi);
    if (row == 0)
        web.SetHueRange(lo / 3600.0, hi / 3600.0);
    else if (row == 1)
        web.SetSaturationRange(lo * 0.001, hi * 0.001);
    else
        web.SetLightnessRange(lo * 0.001, hi * 0.001);
    if (row == 0)
        Paint();
}

// Writes the strip's softness as well as its range. For hue the pair is width and balance, for the
// other rows the fades below and above.
void WebRangeStrips::ResetToWeb(CSpiderwebControl& web, int row) {
    ToWeb(web, row);
    double a = 0, b = 0;
    m_Strips[std::size_t(row)].GetSoftness(a, b);
    if (row == 0)
        web.SetHueSoftness(a, b);
    else if (row == 1)
        web.SetSaturationSoftness(a, b);
    else
        web.SetLightnessSoftness(a, b);
}

} // namespace qc::ui
