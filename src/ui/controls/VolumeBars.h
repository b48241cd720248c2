#pragma once
// The audio level meter: one vertical bar per channel, filled from the bottom up to its level with
// a green-yellow-red gradient, and an optional peak marker per channel. It draws what its owner
// gives it (no decay or peak hold of its own) and repaints only when levels or peaks changed. A
// repaint copies one slice of a precomputed one-pixel strip per bar. The indicator page holds the
// meter beside a dB scale.

#include <optional>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "platform/gfx/Image.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

class CVolumeBars : public wk::Wnd {
public:
    // Levels 0 to 1, one per bar (the bar count follows them); values outside are clamped, NaN is
    // 0. True when nothing changed. With redraw a change shows at once.
    bool SetLevels(const std::vector<double>& levels, bool redraw);
    // Peaks 0 to 1, one per bar; the same rules.
    bool SetPeaks(const std::vector<double>& peaks, bool redraw);
    // Gap between bars as a fraction of the width (none: the side margin).
    void SetGap(std::optional<double> gap);
    void SetBarWidth(std::optional<double> width);
    void SetPeakHeight(int pixels) { m_nPeakHeight = pixels; }
    void SetPeakWarning(double level) { m_dPeakWarning = level; }

    // Layout in pixels (after a size change, a new gap and a new bar count).
    int GetBarWidthPx() const { return m_nBarWidthPx; }
    int GetStepPx() const { return m_nStepPx; }
    int GetMarginPx() const { return m_nMarginPx; }
    int GetGapPx() const { return m_nStepPx - m_nBarWidthPx; }
    size_t GetBarCount() const { return m_nBarCount; }
    // The gradient of a bar of full height, top row first (made for the window's height).
    const gfx::Image& GetStrip();
    int m_nPaints = 0;

    static constexpr COLORREF kLow = RGB(0x00, 0xD0, 0x78);
    static constexpr COLORREF kMiddle = RGB(0xEC, 0xF6, 0x5F);
    static constexpr COLORREF kHigh = RGB(0xFE, 0x00, 0x00);

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnEraseBkgnd() { return TRUE; }
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);

private:
    void RecalcLayout();
    void BuildGradient(int height);
    bool Store(boost::container::small_vector<double, 2>& target,
               const std::vector<double>& values);

    bool m_bStripReady = false;
    std::optional<double> m_dBarWidth;
    std::optional<double> m_dGap;
    double m_dMargin = 0.05;
    int m_nBarWidthPx = 0;
    int m_nStepPx = 0;
    int m_nMarginPx = 0;
    size_t m_nBarCount = 0;
    gfx::Image m_Strip;
    boost::container::small_vector<double, 2> m_Levels{0.0, 0.0};
    int m_nPeakHeight = 0;
    double m_dPeakWarning = 0.8;
    boost::container::small_vector<double, 2> m_Peaks;
};

// The page with the meter (control 2580) beside its dB scale; the meter and the scale stretch with
// the page's height.
class CVolumeIndicator : public wk::Page {
public:
    static constexpr UINT IDD = 583;
    CVolumeIndicator();
    // The page's template (60 x 241 dialog units).
    static const wk::DialogTemplate& Template();

    bool SetLevels(const std::vector<double>& levels, bool redraw) {
        return m_Bars.SetLevels(levels, redraw);
    }
    bool SetPeaks(const std::vector<double>& peaks, bool redraw) {
        return m_Bars.SetPeaks(peaks, redraw);
    }
    void Repaint();
    CVolumeBars& GetBars() { return m_Bars; }
    BOOL OnInitDialog() override;

private:
    CVolumeBars m_Bars;
};

} // namespace qc::ui
