/*
 * Holds the arithmetic behind the grading pane, apart from its windows. ValuesOf copies an
 * object's block into a working record, the edits change that copy, and StoreValues writes it
 * back. The hue fade is edited as width and balance but stored as two fades, so both forms have to
 * be kept in step. The remaining functions compare values with their neutral settings or pack the
 * page choice.
 */
#include "ui/colorgrading/GradingValues.h"

#include <algorithm>
#include <cmath>

namespace qc::ui {

// Balance is the share of the width that lies above: width 20 and balance 0.25 give fades of 15
// and 5. ValuesOf does the inverse.
void LiftGammaGainValues::SetHueFade(double width, double balance) {
    hueFadeWidth = width;
    hueFadeBalance = balance;
    at(kFades) = (1 - balance) * width;
    at(kFades + 1) = balance * width;
}

double* LiftGammaGainValues::Triple(int wheel) {
    static constexpr int kStart[4] = {kLift, kGamma, kGain, kOffset};
    return wheel >= 0 && wheel < 4 ? &settings.Values[std::size_t(kStart[wheel])] : nullptr;
}

double* LiftGammaGainValues::Master(int wheel) {
    return wheel >= 0 && wheel < 3 ? &settings.Values[std::size_t(kMaster + wheel)] : nullptr;
}

LiftGammaGainValues ValuesOf(const CLiftGammaGainBase& block) {
    LiftGammaGainValues v;
    v.settings = block.GetSettings();
    const double below = v.at(LiftGammaGainValues::kFades);
    const double above = v.at(LiftGammaGainValues::kFades + 1);
    v.hueFadeWidth = below + above;
    // A zero width has no ratio, so the balance falls back to 0.5, the value QualifierChanged
    // counts as unchanged.
    v.hueFadeBalance = v.hueFadeWidth > 0 ? above / v.hueFadeWidth : 0.5;
    return v;
}

void StoreValues(const LiftGammaGainValues& values, CLiftGammaGainBase& block) {
    // The width and balance are not stored themselves and survive only through the two fades, so
    // change them with SetHueFade.
    block.SetSettings(values.settings);
    block.CopyAndAdjustData();
}

double ApplyMasterDelta(LiftGammaGainValues& values, int wheel, double d, bool ctrl) {
    double* t = values.Triple(wheel);
    if (!t || !std::isfinite(d))
        return 0;
    double* master = ctrl ? nullptr : values.Master(wheel);
    if (wheel == 2) {
        if (d < 0) {
            double low = std::min({t[0] + d, t[1] + d, t[2] + d});
            if (master)
                low = std::min(low, *master + d);
            if (low < -1)
                d += -1 - low;
        } else {
            double high = std::max({t[0] + d, t[1] + d, t[2] + d});
            if (master)
                high = std::max(high, *master + d);
            // With the highest gain at 0.9, a delta of 0.1 reaches 1.0 and is cut to 0.0375.
            if (high > 0.9375)
                d -= high - 0.9375;
        }
    } else {
        double e = std::max({std::fabs(t[0] + d), std::fabs(t[1] + d), std::fabs(t[2] + d)});
        if (master)
            e = std::max(e, *master + d); // the master bounds only the positive side
        // The overshoot is taken off toward zero: a component at 0.8 turned by 0.5 reaches 1.3, so
        // the delta becomes 0.2.
        if (e > 1)
            d += d > 0 ? -(e - 1) : (e - 1);
    }
    for (int i = 0; i < 3; ++i)
        t[i] += d;
    if (master)
        *master += d;
    return d;
}

bool LevelsOrWheelsChanged(const CBaseEffectsParams& params, const LiftGammaGainValues& v) {
    const auto& l = params.GetLevels();
    if (l.BrightnessLevel || l.GammaLevel || l.TintLevel || l.HueLevel || l.TemperatureLevel ||
        l.ContrastLevel || l.SaturationLevel != 100)
        return true;
    // Indices 0 to 14 are the four triples and the three masters, which are all neutral at 0.
    for (int i = LiftGammaGainValues::kLift; i < LiftGammaGainValues::kLiftBlack; ++i)
        if (v.at(i) != 0)
            return true;
    return v.at(LiftGammaGainValues::kLiftBlack) != -1 ||
           v.at(LiftGammaGainValues::kGainWhite) != 1 ||
           v.at(LiftGammaGainValues::kOffsetLow) != -1 ||
           v.at(LiftGammaGainValues::kOffsetHigh) != 1 || !v.settings.KeepLuma;
}

bool QualifierChanged(const LiftGammaGainValues& v) {
    if (v.hueFadeWidth != 0 || v.hueFadeBalance != 0.5)
        return true;
    for (int i = 0; i < 3; ++i)
        if (v.at(LiftGammaGainValues::kRanges + 2 * i) != 0 ||
            v.at(LiftGammaGainValues::kRanges + 2 * i + 1) != 1)
            return true;
    return false;
}

bool RgbCurvesOrShiftChanged(const CBaseEffectsParams& params) {
    const auto& l = params.GetLevels();
    return params.GetRGBCurves().HasCurves() || l.RedLevel || l.GreenLevel || l.BlueLevel;
}

bool YuvCurvesOrShiftChanged(const CBaseEffectsParams& params) {
    const auto& l = params.GetLevels();
    return params.GetYUVCurves().HasCurves() || l.YLevel || l.ULevel || l.VLevel;
}

bool HslChanged(const CBaseEffectsParams& params) {
    const auto& l = params.GetLevels();
    if (l.HueLevel != 0 || l.SaturationLevel != 100)
        return true;
    return std::any_of(params.GetHSLCurvePoints().begin(), params.GetHSLCurvePoints().end(),
                       [](const HSLCurvePoint& p) { return p.Y != 0; });
}

// Left 2 and right 3 with bit 31 set give 0x80000302; bits 16 to 30 of the stored value are
// dropped.
int PackPageChoice(int stored, int left, int right) {
    const unsigned keep = unsigned(stored) & 0x80000000u;
    return int(keep | (unsigned(right & 0xFF) << 8) | unsigned(left & 0xFF));
}

} // namespace qc::ui
