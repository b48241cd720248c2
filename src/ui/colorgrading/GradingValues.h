#pragma once
// The colour grading pane's working copy of an object's lift, gamma, gain and offset values with
// their ranges and the hue/saturation/lightness qualifier, and the rules the pane applies to them:
// the master wheels' limits and the "changed" tests behind the toolbar's markers.

#include <array>

#include "model/objectbase/BaseEffectsParams.h"
#include "model/params/LiftGammaGainBase.h"

namespace qc::ui {

// The values as the pane edits them: the stored record of the lift/gamma/gain block plus the hue
// fade pair of the qualifier (width and balance, from which the hue fades are derived).
struct LiftGammaGainValues {
    CLiftGammaGainBase::Settings settings;
    double hueFadeWidth = 0;
    double hueFadeBalance = 0.5;

    // Indices into the stored record.
    enum : int {
        kLift = 0,   // red, green, blue
        kGamma = 3,  // red, green, blue
        kGain = 6,   // red, green, blue
        kMaster = 9, // lift, gamma, gain masters
        kOffset = 12,
        kLiftBlack = 15,  // lift black point, default -1
        kGainWhite = 16,  // gain white point, default 1
        kOffsetLow = 17,  // default -1
        kOffsetHigh = 18, // default 1
        kRanges = 21,     // hue, saturation, lightness: low, high each
        kFades = 27,      // hue, saturation, lightness: left, right each
    };
    double& at(int index) { return settings.Values[std::size_t(index)]; }
    double at(int index) const { return settings.Values[std::size_t(index)]; }

    void Reset() { *this = LiftGammaGainValues{}; }
    // Sets the hue fade pair and the two hue fades it gives.
    void SetHueFade(double width, double balance);
    // Lift, gamma, gain or offset (0..3) triple, or their master (offset has none).
    double* Triple(int wheel);
    double* Master(int wheel);
};

// The values of an object's lift/gamma/gain block (the pair from the stored fades).
LiftGammaGainValues ValuesOf(const CLiftGammaGainBase& block);
void StoreValues(const LiftGammaGainValues& values, CLiftGammaGainBase& block);

// A master wheel of lift, gamma, gain or offset turned by delta: the delta shortened so that no
// component leaves its limits (lift, gamma, offset: magnitude 1; gain: -1 below, 0.9375 above),
// the master counted unless ctrl is held (offset has no master). Returns the delta applied.
double ApplyMasterDelta(LiftGammaGainValues& values, int wheel, double delta, bool ctrl);

// The toolbar's "changed" tests.
bool LevelsOrWheelsChanged(const CBaseEffectsParams& params, const LiftGammaGainValues& values);
bool QualifierChanged(const LiftGammaGainValues& values);
bool RgbCurvesOrShiftChanged(const CBaseEffectsParams& params);
bool YuvCurvesOrShiftChanged(const CBaseEffectsParams& params);
bool HslChanged(const CBaseEffectsParams& params);

// The persisted page choice: bits 0-7 left page, 8-15 right page, bit 31 kept as it was.
int PackPageChoice(int stored, int left, int right);

} // namespace qc::ui
