/*
 * Translates an object's stored blur settings into the pixel engine's descriptor and exposes the
 * same block as keyed fields for storage. The descriptor receives converted copies, while the
 * fields are built on pointers into the caller's block, which must therefore outlive their use.
 */
#include "model/objectbase/BlurBackground.h"

void FillBlurBackgroundDescriptor(qc::pixel::BlurBackgroundParams& params,
                                  const BlurBackgroundBlock& block, double scale,
                                  std::uint32_t colorRef) {
    params.level = block.Level * scale;
    // The block's opacity mixes the colour into the blur; the blurred layer itself stays as the
    // record has it (255), so the bars of an opaque picture stay opaque.
    params.colourOpacity = block.Opacity;
    params.shiftX = block.ShiftX;
    params.shiftY = block.ShiftY;
    params.mode = block.Mode;
    params.distance = block.Distance;
    params.angle = block.Angle;
    params.zoomShiftX = block.ZoomShiftX / 100.0;
    params.zoomShiftY = block.ZoomShiftY / 100.0;
    // The caller must set pictureHasTransparency before the call, since it is read here. Opacity
    // 0x1C0 has low byte 192, so a see-through fill gets alpha 255 - 192 = 63.
    const std::uint32_t alpha =
        params.pictureHasTransparency ? 255u - (std::uint32_t(block.Opacity) & 0xFFu) : 255u;
    const std::uint32_t r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF,
                        b = (colorRef >> 16) & 0xFF;
    params.colour = (alpha << 24) | (r << 16) | (g << 8) | b;
}

std::array<qc::keyed::Field, 9> BlurBackgroundFields(BlurBackgroundBlock& block) {
    using qc::keyed::Field;
    // Defaults come from a fresh block, so they follow the struct's own initialisers.
    const BlurBackgroundBlock defaults;
    return {Field("BlurBGMode", &block.Mode, defaults.Mode),
            Field("BlurBGLevel", &block.Level, defaults.Level),
            Field("BlurBGOpacity", &block.Opacity, defaults.Opacity),
            Field("BlurBGShiftX", &block.ShiftX, defaults.ShiftX),
            Field("BlurBGShiftY", &block.ShiftY, defaults.ShiftY),
            Field("BlurBGDistance", &block.Distance, defaults.Distance),
            Field("BlurBGAngle", &block.Angle, defaults.Angle),
            Field("BlurZoomBGShiftX", &block.ZoomShiftX, defaults.ZoomShiftX),
            Field("BlurZoomBGShiftY", &block.ZoomShiftY, defaults.ZoomShiftY)};
}
