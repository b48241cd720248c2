/*
 * Computes crop frames and zoom percentages without touching a window or keeping state between
 * calls. ApplyCropPreset checks the picture size, then chooses by command number between fitting
 * an aspect, resizing one side, centring and moving to an edge, and returns a new rectangle or
 * nullopt. The zoom functions form a separate group in which a dragged thumb goes through the same
 * mapping as the slider.
 */
#include "ui/dialogs/CroppingPresets.h"

#include <algorithm>
#include <cmath>

namespace qc::ui {

namespace {

double Trunc(double v) {
    return std::trunc(v);
}

// The largest frame of the aspect inside the picture, centred.
CRectD MaximumSize(double aspect, double W, double H) {
    // The side that limits the fit keeps its full length. In a 1920 by 1080 picture, aspect 1
    // gives x = 420 and a frame from 420 to 1500, while aspect 2 gives y = 60 and a frame from 60
    // to 1020.
    const double image = W / H;
    if (aspect < image) {
        const double x = Trunc((W - H * aspect) * 0.5);
        return {x, 0, x + H * aspect, H};
    }
    if (aspect > image) {
        const double y = Trunc((H - W / aspect) * 0.5);
        return {0, y, W, y + W / aspect};
    }
    return {0, 0, W, H};
}

// The width for the height at the aspect, moved back left by at most its left offset.
CRectD SetWidth(const CRectD& f, double aspect, double W) {
    const double right = f.left + (f.bottom - f.top) * aspect;
    // Capping the shift at f.left keeps a frame that starts inside the picture from going below
    // zero. With left 100, height 500, aspect 2 and W 1000, the right edge comes to 1100 and the
    // frame moves to 0 .. 1000.
    const double shift = right > W ? std::min(f.left, right - W) : 0.0;
    return {f.left - shift, f.top, right - shift, f.bottom};
}

CRectD SetHeight(const CRectD& f, double aspect, double H) {
    const double bottom = f.top + (f.right - f.left) / aspect;
    const double shift = bottom > H ? std::min(f.top, bottom - H) : 0.0;
    return {f.left, f.top - shift, f.right, bottom - shift};
}

// SetHeight and MaximumSize divide by the aspect, so zero, negative, infinite and NaN values have
// to stop here.
bool Usable(double aspect) {
    return std::isfinite(aspect) && aspect > 0;
}

} // namespace

std::optional<CRectD> ApplyCropPreset(unsigned command, const CRectD& f,
                                      const CropPresetContext& c) {
    if (c.sourceWidth <= 0 || c.sourceHeight <= 0)
        return std::nullopt;
    const double W = c.sourceWidth, H = c.sourceHeight;
    const double w = f.right - f.left, h = f.bottom - f.top;
    auto aspectOf = [&](unsigned scene, unsigned object, unsigned image, unsigned cmd) {
        return cmd == scene    ? c.sceneAspect
               : cmd == object ? c.objectAspect
               : cmd == image  ? c.imageAspect
                               : 0.0;
    };
    switch (command) {
    case 35509:
        return CRectD{0, 0, W, H};
    case 35510:
    case 35531: {
        const double a = command == 35510 ? c.sceneAspect : c.objectAspect;
        if (!Usable(a))
            return std::nullopt;
        return MaximumSize(a, W, H);
    }
    case 35524:
    case 35532:
    case 35526: {
        const double a = aspectOf(35524, 35532, 35526, command);
        if (!Usable(a))
            return std::nullopt;
        return SetWidth(f, a, W);
    }
    case 35525:
    case 35533:
    case 35527: {
        const double a = aspectOf(35525, 35533, 35527, command);
        if (!Usable(a))
            return std::nullopt;
        return SetHeight(f, a, H);
    }
    case 35513: {
        // Truncation keeps the offset whole: W 1920 and w 501 give 709.5, hence 709.
        const double x = Trunc((W - w) * 0.5), y = Trunc((H - h) * 0.5);
        return CRectD{x, y, x + w, y + h};
    }
    case 35514: {
        const double x = Trunc((W - w) * 0.5);
        return CRectD{x, f.top, x + w, f.bottom};
    }
    case 35515: {
        const double y = Trunc((H - h) * 0.5);
        return CRectD{f.left, y, f.right, y + h};
    }
    case 35516:
        return CRectD{0, f.top, w, f.bottom};
    case 35517:
        return CRectD{f.left, 0, f.right, h};
    case 35518:
        return CRectD{W - w, f.top, W, f.bottom};
    case 35519:
        return CRectD{f.left, H - h, f.right, H};
    case 35520:
        return CRectD{0, 0, w, h};
    case 35521:
        return CRectD{W - w, 0, W, h};
    case 35522:
        return CRectD{0, H - h, w, H};
    case 35523:
        return CRectD{W - w, H - h, W, H};
    default:
        return std::nullopt;
    }
}

int ZoomFromSlider(int s) {
    s = std::clamp(s, 0, 1000);
    // Two straight pieces meet at 100 percent: position 250 gives 55, position 750 gives 300.
    if (s <= 500)
        return 10 + int(std::lround(s * 90.0 / 500.0));
    return 100 + int(std::lround((s - 500) * 400.0 / 500.0));
}

// Inverts ZoomFromSlider for 10 .. 500 without clamping, so 55 returns to 250 and 300 to 750.
int SliderFromZoom(int z) {
    if (z < 100)
        return int(std::lround((z - 10) * 500.0 / 90.0));
    return 500 + int(std::lround((z - 100) * 500.0 / 400.0));
}

int ZoomAfterSliderNotification(int notification, int z, int position) {
    switch (notification) {
    case 0:
        return std::max(10, z / 10 * 10 - 10);
    case 1:
        return std::min(500, z / 10 * 10 + 10);
    case 2:
        return std::max(10, z - 10);
    case 3:
        return std::min(500, z + 10);
    case 4: {
        const int mapped = ZoomFromSlider(position);
        // Dragging snaps to 100 percent nearby: position 450 maps to 91 and becomes 100.
        return mapped >= 91 && mapped <= 149 ? 100 : mapped;
    }
    case 5:
        return 10;
    case 6:
        return 500;
    default:
        return z;
    }
}

} // namespace qc::ui
