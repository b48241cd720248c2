/*
 * Translates between menu command ids and the numbers in a BlendingSettings, in both directions.
 * ApplyCompositionCommand writes the numbers for a chosen id, and GetCompositionItemState works
 * out from the same numbers which id is current. Both rely on runs of consecutive ids, where the
 * distance from the first id of a run is the stored number. A change to one mapping must be
 * matched in the other, or the wrong item is ticked.
 */
#include "ui/timelinecore/CompositionMenu.h"

#include "model/objectbase/BaseObject.h"
#include "ui/commands/CommandIds.h"

namespace qc::timeline {

namespace {
constexpr int kModeBlend = 100, kModeMask = 101;
constexpr int kAlphaChannel = 4;
} // namespace

bool ApplyCompositionCommand(unsigned id, BlendingSettings& b) {
    if (id == ui::ID_MASKING_BLEND) {
        b.Mode = kModeBlend;
    } else if (id >= ui::ID_BLENDING_CLEAR && id <= ui::ID_COMPOSITION_DIVIDE) {
        b.Mode = int(id - ui::ID_BLENDING_CLEAR);
    } else if (id == ui::ID_MASKING_MASK ||
               (id >= ui::ID_MASKING_INVERT_MASK && id <= ui::ID_MASKING_NAVIER_STOKES_INPAINT)) {
        b.Mode = kModeMask;
        // The stored number is the distance from the invert id, so 0 is left to mean a plain or
        // inverted mask; the state query adds the distance back.
        b.InpaintMode =
            id >= ui::ID_MASKING_TELEA_INPAINT ? int(id - ui::ID_MASKING_INVERT_MASK) : 0;
        b.InvertMask = id == ui::ID_MASKING_INVERT_MASK ? 1 : 0;
    } else if (id == ui::ID_USE_ALPHA_CHANNEL) {
        b.AlfaMasking = b.AlfaMasking ? 0 : 1;
    } else if (id >= ui::ID_RGB_CHANNELS && id <= ui::ID_ALFA_CHANNEL) {
        b.MaskingMode = int(id - ui::ID_RGB_CHANNELS);
    } else {
        return false;
    }
    return true;
}

CompositionItemState GetCompositionItemState(unsigned id, const BlendingSettings& b) {
    CompositionItemState s;
    const bool mask = b.Mode == kModeMask;
    if (id == ui::ID_USE_ALPHA_CHANNEL) {
        s.enabled = mask && b.MaskingMode != kAlphaChannel;
        s.checked = b.AlfaMasking != 0;
    } else if (id >= ui::ID_RGB_CHANNELS && id <= ui::ID_ALFA_CHANNEL) {
        s.enabled = mask;
        s.checked = id == unsigned(ui::ID_RGB_CHANNELS + b.MaskingMode);
    } else if ((id >= ui::ID_MASKING_BLEND && id <= ui::ID_COMPOSITION_DIVIDE) ||
               id == ui::ID_MASKING_MASK ||
               (id >= ui::ID_MASKING_INVERT_MASK && id <= ui::ID_MASKING_NAVIER_STOKES_INPAINT)) {
        s.enabled = true;
        // Stays 0, which matches no item, when Mode holds none of the known values.
        unsigned current = 0;
        if (b.Mode == kModeBlend)
            current = ui::ID_MASKING_BLEND;
        else if (mask)
            current = b.InpaintMode == 0
                          ? (b.InvertMask ? ui::ID_MASKING_INVERT_MASK : ui::ID_MASKING_MASK)
                          : unsigned(ui::ID_MASKING_INVERT_MASK + b.InpaintMode);
        else if (b.Mode >= 0 && b.Mode <= 32)
            current = unsigned(ui::ID_BLENDING_CLEAR + b.Mode);
        s.checked = id == current;
    }
    return s;
}

} // namespace qc::timeline
