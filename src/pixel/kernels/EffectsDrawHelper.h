#pragma once
// CEffectsDrawHelper: one CPU kernel per picture effect, all static. Every kernel takes first the
// address of the caller's copy of the multithreading switch (non-zero: run in stripes on all
// workers), then the effect's kernel record, then its own parameters. The kernels here reduce an
// adjustment to 256-entry byte tables (with the opacity folded in) or write the full effect and
// mix the source back by the opacity.

#include <cstdint>

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"

namespace qc::pixel {

// A channel curve of an effect: for channel 0 (master) and 1, 2, 3 it returns curve(i) - i, 0 for
// a missing curve.
using ChannelCurveCallback = double (*)(void* context, int32_t channel, int32_t i);

// The threshold kernel's sixteen levels, each group in the order red, green, blue, alpha.
struct ThresholdLevels {
    int32_t levelGT[4] = {128, 128, 128, 255};
    int32_t valueGT[4] = {255, 255, 255, 255};
    int32_t levelLT[4] = {128, 128, 128, 0};
    int32_t valueLT[4] = {0, 0, 0, 0};
};

class CEffectsDrawHelper {
public:
    // Conventions shared by every kernel.

    // {-1 when the switch is on, else 0; no context; 0 minimum rows; row alignment 1}.
    static StripeOptions DefaultStripeOptions(const int* threadsSwitch);
    // Mixes the source back into the target by the 8-bit opacity over the source's clip size, both
    // from their lowest rows: B, G, R (the target's alpha stays as the kernel wrote it), or all
    // four bytes. Nothing when the opacity is 255. Returns the mix's status.
    static int32_t OpacityMix(const EffectKernelParams& params);
    static int32_t OpacityMix4(const EffectKernelParams& params);
    // The error line of a kernel whose scratch allocation failed, under the kernel's name
    // ("CEffectsDrawHelper::AdjustReduceBits"); nothing when no log sink is set.
    static void LogBufferAllocationFail(const char* kernelName);

    // Per-channel tables and the grey conversion.

    // One table for B, G and R, alpha copied; source and target may be the same image.
    static void ApplyChannelTable(const int* threadsSwitch, int32_t width, int32_t height,
                                  uint8_t* target, int32_t targetStride, const uint8_t* source,
                                  int32_t sourceStride, const uint8_t* table);
    // Red, green and blue tables, alpha copied (the base colour tables of every object).
    static void ApplyChannelTables(const int* threadsSwitch, int32_t width, int32_t height,
                                   uint8_t* target, int32_t targetStride, const uint8_t* source,
                                   int32_t sourceStride, const uint8_t* red, const uint8_t* green,
                                   const uint8_t* blue);
    // Grey (mode 0 mean, 1 mid-range, 2 weighted) with the source's alpha, source to target; any
    // other mode writes nothing.
    static void MakeGrayscale(const int* threadsSwitch, EffectKernelParams& params, int32_t mode);

    static void AdjustBrightnessContrastGamma(const int* threadsSwitch, EffectKernelParams& params,
                                              double brightness, double contrast, double gamma);
    static void AdjustPosterize(const int* threadsSwitch, EffectKernelParams& params,
                                double levels);
    static void AdjustSolarize(const int* threadsSwitch, EffectKernelParams& params, int32_t mode,
                               double level);
    static void AdjustParabolize(const int* threadsSwitch, EffectKernelParams& params,
                                 int32_t mode);
    static void AdjustInverse(const int* threadsSwitch, EffectKernelParams& params, int32_t level);
    static void AdjustEqualize(const int* threadsSwitch, EffectKernelParams& params);
    static void AdjustBlackAndWhite(const int* threadsSwitch, EffectKernelParams& params,
                                    int32_t level, int32_t greyMode);
    static void AdjustGrayscale(const int* threadsSwitch, EffectKernelParams& params,
                                int32_t greyMode);
    static void AdjustSepia(const int* threadsSwitch, EffectKernelParams& params, int32_t greyMode,
                            double level);
    // Mode 0..5 (other modes write nothing); grey mode -1 thresholds the source itself.
    static void AdjustThreshold(const int* threadsSwitch, EffectKernelParams& params, int32_t mode,
                                int32_t greyMode, const ThresholdLevels& levels);
    static void AdjustNegative(const int* threadsSwitch, EffectKernelParams& params);

    // RGB channel adjustments.

    // Multipliers in thousandths; the callback may be null.
    static void AdjustRGBCorrection(const int* threadsSwitch, EffectKernelParams& params,
                                    double redMultiplier, double redOffset, double greenMultiplier,
                                    double greenOffset, double blueMultiplier, double blueOffset,
                                    void* curveContext, ChannelCurveCallback curveCallback);
    static void AdjustTemperature(const int* threadsSwitch, EffectKernelParams& params,
                                  double level);
    static void AdjustTint(const int* threadsSwitch, EffectKernelParams& params, double level);
    static void AdjustColorize(const int* threadsSwitch, EffectKernelParams& params, double red,
                               double green, double blue);
    static void AdjustColorizeBlend(const int* threadsSwitch, EffectKernelParams& params,
                                    double red, double green, double blue);
    // Row k of the 3 x 4 matrix gives byte k (blue, green, red) from B, G, R and a constant.
    static void AdjustColorTwist(const int* threadsSwitch, EffectKernelParams& params,
                                 const float (*matrix)[4]);
    // The colorize blend's fraction f (0..255) for the GPU path.
    static uint8_t ColorizeIntensity(float red, float green, float blue);
};

} // namespace qc::pixel
