#pragma once
// What the colour pages share for their sliders: the notify flag and the painter of a slider's
// background picture with an HSL gradient.

#include "platform/gfx/Image.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CPaletteManipulation {
public:
    // Paints the picture anew at the window's client size: n border pixels of the start colour at
    // each end and the gradient between them. Each of hue (degrees), saturation and lightness
    // (0..1) that is negative varies from 0 across the gradient; the others stay fixed.
    static void FillHSLGradient(gfx::Image* picture, wk::Wnd& window, int n, double a, double b,
                                double c);
    // The same for a picture of width x height (the window's client size).
    static void FillHSLGradient(gfx::Image* picture, int width, int height, int n, double a,
                                double b, double c, bool bottomUp = false);

    // The same down a picture for a vertical strip: the varying values fall from 1 at the top by
    // 1 / (inner length) per pixel, n border pixels at each end.
    static void FillHSLGradientVertical(gfx::Image* picture, int width, int height, int n, double a,
                                        double b, double c);

    // Black (low end) to white (high end) along the picture, n border pixels at each end; a
    // vertical picture has the high end at the top.
    static void FillGrayRamp(gfx::Image* picture, int width, int height, int n,
                             bool vertical = false);
    // A hue gradient at that saturation (hue < 0), or a saturation gradient at that hue (0..1 of a
    // turn; saturation < 0), lightness 0.5.
    static void FillHueSaturationGradient(gfx::Image* picture, int width, int height, int n,
                                          double hue, double saturation, bool vertical = false);
    // The middle hue (0..1 of a turn) of a hue range of 0..3600 that may wrap through 0.
    static double MiddleHueOfRange(int low, int high);
    // The saturation gradient at the middle hue of the hue range low..high (0..3600).
    static void FillSaturationForHueRange(gfx::Image* picture, int width, int height, int n,
                                          int low, int high, bool vertical = false);

    bool m_bEnableNotify = false;
};

} // namespace qc::ui
