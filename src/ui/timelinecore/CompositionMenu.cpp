#include "ui/timelinecore/CompositionMenu.h"

#include "model/objectbase/BaseObject.h"

namespace qc::timeline {

namespace {
constexpr int kModeBlend = 100, kModeMask = 101;
constexpr int kAlphaChannel = 4;
} // namespace

bool ApplyCompositionCommand(unsigned id, BlendingSettings& b) {
    if (id == 26101) {
        b.Mode = kModeBlend;
    } else if (id >= 26102 && id <= 26134) {
        b.Mode = int(id - 26102);
    } else if (id == 26150 || (id >= 26157 && id <= 26159)) {
        b.Mode = kModeMask;
        b.InpaintMode = id >= 26158 ? int(id - 26157) : 0;
        b.InvertMask = id == 26157 ? 1 : 0;
    } else if (id == 26151) {
        b.AlfaMasking = b.AlfaMasking ? 0 : 1;
    } else if (id >= 26152 && id <= 26156) {
        b.MaskingMode = int(id - 26152);
    } else {
        return false;
    }
    return true;
}

CompositionItemState GetCompositionItemState(unsigned id, const BlendingSettings& b) {
    CompositionItemState s;
    const bool mask = b.Mode == kModeMask;
    if (id == 26151) {
        s.enabled = mask && b.MaskingMode != kAlphaChannel;
        s.checked = b.AlfaMasking != 0;
    } else if (id >= 26152 && id <= 26156) {
        s.enabled = mask;
        s.checked = id == unsigned(26152 + b.MaskingMode);
    } else if ((id >= 26101 && id <= 26134) || id == 26150 || (id >= 26157 && id <= 26159)) {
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
