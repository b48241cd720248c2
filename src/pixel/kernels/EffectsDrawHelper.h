#pragma once
// CEffectsDrawHelper: one CPU kernel per picture effect, all static. Every kernel takes first the
// address of the caller's copy of the multithreading switch (non-zero: run in stripes on all
// workers), then the effect's kernel record, then its own parameters. The kernels here reduce an
// adjustment to 256-entry byte tables (with the opacity folded in) or write the full effect and
// mix the source back by the opacity.

#include <cstdint>

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/kernels/light/ShadowKernels.h"

namespace qc::pixel {

// A channel curve of an effect: for channel 0 (master) and 1, 2, 3 it returns curve(i) - i, 0 for
// a missing curve.
using ChannelCurveCallback = double (*)(void* context, int32_t channel, int32_t i);
// A hue curve of an effect: for k = 0..255 the percentage change of saturation at hue k * 360 / 256
// degrees (negative lowers it).
using HueCurveCallback = double (*)(void* context, int32_t k);

// The threshold kernel's sixteen levels, each group in the order red, green, blue, alpha.
struct ThresholdLevels {
    int32_t levelGT[4] = {128, 128, 128, 255};
    int32_t valueGT[4] = {255, 255, 255, 255};
    int32_t levelLT[4] = {128, 128, 128, 0};
    int32_t valueLT[4] = {0, 0, 0, 0};
};

// One channel (0..3) of a four-channel image sampled bilinearly at (x, y), the 2 x 2 window kept
// inside the last column and row; 0 when it does not fit. The context is not read.
uint8_t BilinearSampleChannel8(void* context, double x, double y, const uint8_t* row0,
                               int32_t width, int32_t height, int32_t stride, int32_t channel);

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

    // Histogram-driven adjustments. With an output array (the GPU path) the kernels measure the
    // source, write their curve there as fractions of 1 and leave the target alone.

    static void AdjustAutoContrast(const int* threadsSwitch, EffectKernelParams& params,
                                   float* curve);
    // Triples of (red, green, blue).
    static void AdjustAutoLevels(const int* threadsSwitch, EffectKernelParams& params,
                                 float (*curves)[3]);
    static void AdjustEqualizeHistogram(const int* threadsSwitch, EffectKernelParams& params,
                                        double level, float* curve);
    // The BT.709 transfer on B, G and R, and its inverse.
    static void AdjustAutoGamma(const int* threadsSwitch, EffectKernelParams& params);
    static void AdjustAutoGammaInv(const int* threadsSwitch, EffectKernelParams& params);

    // Hue, saturation and YUV adjustments. Hue in degrees, saturation, lightness and value in
    // percent; the curve callbacks may be null.

    static void AdjustHueSaturationLightness(const int* threadsSwitch, EffectKernelParams& params,
                                             double hue, double saturation, double lightness,
                                             void* curveContext, HueCurveCallback curveCallback);
    static void AdjustHueSaturationValue(const int* threadsSwitch, EffectKernelParams& params,
                                         double hue, double saturation, double value,
                                         void* curveContext, HueCurveCallback curveCallback);
    // Multipliers in thousandths, levels -255..255.
    static void AdjustYUV(const int* threadsSwitch, EffectKernelParams& params, double yMultiplier,
                          double yLevel, double uMultiplier, double uLevel, double vMultiplier,
                          double vLevel, void* curveContext, ChannelCurveCallback curveCallback);

    // Reduce bits and colour quantization, on the calling thread: dither 0 none, 1 Floyd-Steinberg,
    // 2 Jarvis-Judice-Ninke, 3 Stucki, 4 Bayer; noise 0..100; levels 2..256 per channel.
    // Both answer whether they wrote the target (false: no work buffer, or nothing to do).
    static bool AdjustReduceBits(const int* threadsSwitch, EffectKernelParams& params,
                                 int32_t ditherType, int32_t noise, int32_t levels);
    static bool AdjustColorQuantization(const int* threadsSwitch, EffectKernelParams& params,
                                        int32_t ditherType, int32_t noise, int32_t levels);

    // Background removers: pixels close to the key get transparent. Key colour 0x00BBGGRR; inner
    // and outer tolerances of Y, U and V; the adaptive alpha's factor and offset. The key-colour
    // kernel keeps its colour tables in the record's private settings. The key image's pixels are
    // brought into memory by the caller (under the image's own lock); null when that failed.
    static void RemoveBackgroundByColor(const int* threadsSwitch, EffectKernelParams& params,
                                        uint32_t keyColor, int32_t unused, int32_t innerY,
                                        int32_t innerU, int32_t innerV, int32_t outerY,
                                        int32_t outerU, int32_t outerV, int32_t adaptive,
                                        int32_t alphaFactor, int32_t alphaOffset);
    static void RemoveBackgroundByImage(const int* threadsSwitch, EffectKernelParams& params,
                                        const ImageView* keyImage, int32_t unused, int32_t innerY,
                                        int32_t innerU, int32_t innerV, int32_t outerY,
                                        int32_t outerU, int32_t outerV, int32_t adaptive,
                                        int32_t alphaFactor, int32_t alphaOffset);

    // Oil paint: radius 0..10, intensity (the number of intensity levels, 0..200), the
    // multithreading value itself.
    static void EffectOilPaint(EffectKernelParams& params, int32_t radius, double intensity,
                               int32_t threads);

    // Neighbourhood filters over a (2r - 1)-pixel square (or rectangular) mask with the edge
    // pixels replicated beyond the picture; all but the Wiener filter run in stripes.

    // Radii 1..254 per axis. A target more than a pixel wider or higher than the source is filled
    // around the centred source with its edge colours at alpha 0 before the blur; radii 1 and 1
    // blur nothing.
    static void EffectBoxBlur(const int* threadsSwitch, EffectKernelParams& params, int32_t radiusX,
                              int32_t radiusY);
    // Radius 1..255 (1 keeps the picture).
    static void EffectMaximal(const int* threadsSwitch, EffectKernelParams& params, int32_t radius);
    static void EffectMinimal(const int* threadsSwitch, EffectKernelParams& params, int32_t radius);
    // With keepAlpha only B, G, R are filtered and the source's alpha is kept.
    static void EffectMedian(const int* threadsSwitch, EffectKernelParams& params, int32_t radius,
                             int32_t keepAlpha);
    // Level 0..100: a 3 x 3 kernel summing to one, from centre 4/3 to centre 9.
    static void EffectSharpen(const int* threadsSwitch, EffectKernelParams& params, int32_t level);
    // B, G, R filtered over a mask (cut to the picture) with the noise of red, green and blue,
    // the source's alpha kept; on the calling thread (the switch is not read).
    static void EffectWiener(const int* threadsSwitch, EffectKernelParams& params,
                             int32_t maskWidth, int32_t maskHeight, int32_t anchorX,
                             int32_t anchorY, double noiseRed, double noiseGreen, double noiseBlue);

    // Rotation by `angle` degrees (positive turns bottom-up images clockwise as shown) about the
    // centre into a target of any size, the picture's edges fading into a transparent surround of
    // the nearest edge colours. Mode 1 nearest, 2 linear, 4 to 7 cubic; other modes, and a warp
    // that fails, take a fixed-point three-point blend. Images from their lowest rows with
    // positive strides. Margin flag 1: the source has one writable pixel around it, which the
    // kernel overwrites; 0: nothing outside the source is touched.
    static void TransformRotateInternal(const int* threadsSwitch, uint8_t* source, int32_t width,
                                        int32_t height, int32_t stride, uint8_t* target,
                                        int32_t targetWidth, int32_t targetHeight,
                                        int32_t targetStride, double angle, int32_t mode,
                                        int32_t unused, int32_t marginFlag);
    static void TransformRotate(const int* threadsSwitch, EffectKernelParams& params, double angle,
                                int32_t mode, int32_t unused, int32_t marginFlag);

    // Zoom: the framed picture scaled by the factors (1 = unchanged) to the offsets (1/4096 pixel)
    // in the target, its outline cut in alpha to the sub-pixel; images in memory order. The two
    // unnamed doubles are not read. Codes without a warp draw nothing.
    static void TransformZoom(const int* threadsSwitch, EffectKernelParams& params, double zoomX,
                              double zoomY, int32_t mode, double, double, double offsetX,
                              double offsetY, int32_t marginFlag);
    // Crop and resize: the source rectangle (right and bottom exclusive, may reach outside the
    // source) stretched over the target, in the images' own row order. Outside the source it is
    // transparent black when the rectangle reaches out of a source without margin, else the edge.
    static void TransformZoom2(const int* threadsSwitch, EffectKernelParams& params, double left,
                               double top, double right, double bottom, int32_t mode,
                               int32_t marginFlag, int32_t outsideFlag);

    // Flip (memory order): direction 0 upside down, 1 left to right, 2 both; then the
    // four-channel opacity mix.
    static void TransformFlip(const int* threadsSwitch, EffectKernelParams& params,
                              int32_t direction);
    // Mirror (row order): a zone of the level's percentage showing the rest of the picture
    // reflected, squeezed and increasingly blurred: type 8100 bottom, 8101 top, 8102 left,
    // 8103 right.
    static void TransformMirror(const int* threadsSwitch, EffectKernelParams& params, double level,
                                int32_t type);
    // Shift (row order): positive dx moves right, positive dy towards row 0; transparent black
    // where nothing arrives.
    static void TransformShift(const int* threadsSwitch, EffectKernelParams& params, int32_t dx,
                               int32_t dy);
    // Resample (row order) about the centre (fractions of the size), coordinates folded into the
    // picture: edge mode 0 wraps x and reflects y, 1 the other way, 2 reflects both, any other
    // wraps both; then the four-channel opacity mix.
    static void TransformResample(const int* threadsSwitch, EffectKernelParams& params,
                                  double scaleX, double scaleY, int32_t edgeMode, double centreX,
                                  double centreY);

    // Stack blur, radii 0..254 per axis, on the calling thread (the switch is not read): the
    // source centred in the target with a transparent band of its edge colours, blurred (alpha
    // too when fourChannels is not 0) and mixed back by the opacity. Radii 0 and 0 leave the
    // padded copy.
    static void EffectStackBlur(const int* threadsSwitch, EffectKernelParams& params,
                                int32_t radiusX, int32_t radiusY, int32_t fourChannels);

    // Drop shadow: the object's alpha (scaled by the opacity) centred in a mask of the shadow's
    // rectangle, blurred, thinned at random and written in the shadow colour there (memory
    // order), then the object's picture blended over it with blend-ex. Nothing but the picture
    // below blur radius 1, unless the record asks for an unblurred shadow. Returns 1.
    static int32_t EffectDropShadow(EffectKernelParams& params, const ShadowKernelParams& shadow,
                                    void* context);
    // Long shadow: the object's alpha at the area's corner opposite its direction, smeared along
    // the direction, blurred, thinned, scaled by the opacity and written as the alpha of the area
    // filled with the shadow colour (row order); then the picture blended over it. Returns 1, the
    // target stride for an empty area, 0 when the mask cannot be allocated.
    static int32_t EffectLongShadow(EffectKernelParams& params, const ShadowKernelParams& shadow);

    // Plain per-pixel filters on the calling thread, row 0 first (the switch is not read).
    static void EffectEmboss(const int* threadsSwitch, EffectKernelParams& params, double angle,
                             double distance, int32_t amount);
    static void EffectDiffuse(const int* threadsSwitch, EffectKernelParams& params, int32_t level,
                              int32_t seed);
    static void EffectPixelize(const int* threadsSwitch, EffectKernelParams& params,
                               int32_t cellWidth, int32_t cellHeight, int32_t simple);
    // Levels in channel fractions (1 = the full amplitude); alpha mode 1 opaque, 2 noisy alpha.
    static void EffectNoise(const int* threadsSwitch, EffectKernelParams& params, int32_t amplitude,
                            double red, double green, double blue, double alpha, int32_t alphaMode,
                            int32_t mono, int32_t seed);
};

} // namespace qc::pixel
