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
        b.Mode = int(id - 26102);
    } else if (id == ui::ID_MASKING_MASK ||
               (id >= ui::ID_MASKING_INVERT_MASK && id <= ui::ID_MASKING_NAVIER_STOKES_INPAINT)) {
        b.Mode = kModeMask;
        b.InpaintMode = id >= ui::ID_MASKING_TELEA_INPAINT ? int(id - 26157) : 0;
        b.InvertMask = id == ui::ID_MASKING_INVERT_MASK ? 1 : 0;
    } else if (id == ui::ID_USE_ALPHA_CHANNEL) {
        b.AlfaMasking = b.AlfaMasking ? 0 : 1;
    } else if (id >= ui::ID_RGB_CHANNELS && id <= ui::ID_ALFA_CHANNEL) {
        b.MaskingMode = int(id - 26152);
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
        s.checked = id == unsigned(26152 + b.MaskingMode);
    } else if ((id >= ui::ID_MASKING_BLEND && id <= ui::ID_COMPOSITION_DIVIDE) ||
               id == ui::ID_MASKING_MASK ||
               (id >= ui::ID_MASKING_INVERT_MASK && id <= ui::ID_MASKING_NAVIER_STOKES_INPAINT)) {
        s.enabled = true;
        unsigned current = 0;
        if (b.Mode == kModeBlend)
            current = 26101;
        else if (mask)
            current = b.InpaintMode == 0 ? (b.InvertMask ? 26157 : 26150)
                                         : unsigned(26157 + b.InpaintMode);
        else if (b.Mode >= 0 && b.Mode <= 32)
            current = unsigned(26102 + b.Mode);
        s.checked = id == current;
    }
    return s;
}

} // namespace qc::timeline
