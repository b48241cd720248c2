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

    bool m_bEnableNotify = false;
};

} // namespace qc::ui
