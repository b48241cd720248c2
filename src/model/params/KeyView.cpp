#include "model/params/KeyView.h"

#include <algorithm>

#include "platform/ipp/HlsPixel.h"

std::uint32_t KeyColorLevel(std::uint32_t color) {
    std::uint8_t h = 0, l = 0, s = 0;
    qc::ipp::pixel::ToHLS(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF), h,
                          l, s);
    return (std::uint32_t(l) << 16) | (std::uint32_t(s) << 8) | h;
}

std::uint32_t KeyLevelColor(std::uint32_t level) {
    std::uint8_t r = 0, g = 0, b = 0;
    qc::ipp::pixel::FromHLS(int(level & 0xFF), int((level >> 16) & 0xFF), int((level >> 8) & 0xFF),
                            r, g, b);
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}

void CopyLinkedKeyPositions(CBaseParameter* active, const std::vector<CBaseParameter*>& list) {
    if (!active || active->GetValueTypeName().empty())
        return;
    CKeyView from(active);
    for (CBaseParameter* p : list) {
        if (!p || p == active || !p->HasSameValueType(active))
            continue;
        CKeyView k(p);
        bool changed = false;
        for (int i = 0; i < std::min(k.Count(), from.Count()); ++i)
            if (k.Position(i) != from.Position(i)) {
                k.SetPosition(i, from.Position(i));
                changed = true;
            }
        if (changed)
            p->RecalcCurves();
    }
}
