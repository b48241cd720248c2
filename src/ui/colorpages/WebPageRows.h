#pragma once
// The slider rows and range strips that the colour-web pages (the grading pane's LUT page and the
// LUT settings dialog's web pane) lay beside their web.
//
// Sliders: hue (0..360), saturation (0..150) and lightness (-100..100) of the selected points,
// each over its gradient. With a shared value the slider shows it; with differing values the row
// is in offset mode: its "+0" label replaces the field, the slider rests at a middle value and a
// drag moves every selected point by the drag's distance from there.
//
// Strips: the hue (0..3600, cyclic), saturation and lightness (0..1000) ranges the web corrects,
// laid along or across the page; the saturation strip shows the middle hue of the hue range.

#include <array>

#include "platform/window/core/Dialog.h"
#include "ui/colorpages/PaletteManipulation.h"
#include "ui/colorpages/SpiderwebControl.h"
#include "ui/controls/GradientSlider.h"

namespace qc::ui {

class WebChannelSliders {
public:
    // The page's slider placeholders and offset labels (hue, saturation, lightness) and its fields.
    void Attach(wk::Dialog& page, const std::array<UINT, 3>& sliderIds,
                const std::array<UINT, 3>& offsetIds, WebPointFields& fields);
    bool IsAttached() const { return m_pPage != nullptr; }
    CSliderBackgroundCtrl& Slider(int component) { return m_Sliders[std::size_t(component)]; }
    // The component whose slider sent a message, or -1.
    int SliderOf(WPARAM w) const;

    void Enable(bool enable);
    // The rows shown for the selection: values, offset modes, labels and the saturation gradient.
    void Show(const colorweb::ColorWebSelectionSummary& summary, bool any);
    // A typed value: the slider follows it (and the saturation gradient the hue).
    void FollowField(int component, double value);
    // A slider moved: the selection changed as the slider says (returns false with no selection).
    bool OnChanged(CSpiderwebControl& web, int component);
    // The drag ended: a single selected point shows its saturation again.
    void OnReleased(CSpiderwebControl& web);
    bool InDrag() const { return m_bInDrag; }

    void PaintHue();
    void PaintLightness();
    // The saturation gradient without a hue (grey to white).
    void ResetSaturation();
    // The saturation gradient at a hue (0..1 of a turn); skipped while the hue field still shows
    // the hue it was painted for.
    void PaintSaturationForHue(double hue);
    // The hue field's position the saturation gradient was painted for, -1 for none.
    int SaturationGradientHue() const { return m_bSatGradientValid ? m_nSatGradientHue : -1; }
    int SaturationGradientPaints() const { return m_nSatGradientPaints; }

private:
    wk::Dialog* m_pPage = nullptr;
    WebPointFields* m_pFields = nullptr;
    std::array<CSliderBackgroundCtrl, 3> m_Sliders;
    std::array<UINT, 3> m_OffsetIds{};
    bool m_bInDrag = false;
    bool m_bSatGradientValid = false;
    int m_nSatGradientHue = 0;
    int m_nSatGradientPaints = 0;
};

// A drag ended on a page's slider (w its window) or range strip: a slider shows the selection
// again with the page's notifications held off; a strip's range shading ends. True for a slider.
bool EndWebRowDrag(WebChannelSliders& sliders, WPARAM w, CSpiderwebControl& web,
                   bool& enableNotify);

class WebRangeStrips {
public:
    // Rows: 0 hue, 1 saturation, 2 lightness. Vertical strips put the high end at the top.
    void Attach(wk::Dialog& page, const std::array<UINT, 3>& ids, bool vertical,
                const std::string& tip);
    bool IsAttached() const { return m_bAttached; }
    CSliderBackgroundCtrlVert& Strip(int row) { return m_Strips[std::size_t(row)]; }
    int RowOf(WPARAM w, LPARAM l) const;
    void Enable(bool enable);
    // The ramps painted anew (the saturation strip at the hue range's middle).
    void Paint();
    // The web's ranges and fades shown; true when a strip moved.
    bool Show(const colorweb::CColorWeb& web);
    // A strip's range into the web (a hue change repaints the saturation strip).
    void ToWeb(CSpiderwebControl& web, int row);
    // After a strip's double-click reset: its range and softness into the web.
    void ResetToWeb(CSpiderwebControl& web, int row);

private:
    std::array<CSliderBackgroundCtrlVert, 3> m_Strips;
    bool m_bAttached = false;
    bool m_bVertical = false;
};

} // namespace qc::ui
