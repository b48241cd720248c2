/*
 * Converts key colors to a packed level and back, and carries key positions from one parameter to
 * others of the same value type. The color functions pass a single pixel through the library's
 * conversion; red is in the lowest byte of the color, and its top byte is ignored.
 */
#include "model/params/KeyView.h"

#include <algorithm>

#include "platform/ipp/IppColor.h"

std::uint32_t KeyColorLevel(std::uint32_t color) {
    std::uint8_t bgra[4] = {std::uint8_t(color >> 16), std::uint8_t(color >> 8),
                            std::uint8_t(color), 0};
    std::uint8_t h = 0, l = 0, s = 0, a = 0;
    std::uint8_t* planes[4] = {&h, &l, &s, &a};
    qc::ipp::BGRToHLS_AC4P4(bgra, 4, planes, 1, qc::ipp::Size{1, 1});
    // Lightness takes the highest byte, so comparing two levels compares lightness first.
    return (std::uint32_t(l) << 16) | (std::uint32_t(s) << 8) | h;
}

std::uint32_t KeyLevelColor(std::uint32_t level) {
    const std::uint8_t h = std::uint8_t(level), s = std::uint8_t(level >> 8),
                       l = std::uint8_t(level >> 16), a = 0;
    const std::uint8_t* planes[4] = {&h, &l, &s, &a};
    std::uint8_t bgra[4] = {};
    qc::ipp::HLSToBGR_P4AC4(planes, 1, bgra, 4, qc::ipp::Size{1, 1});
    return std::uint32_t(bgra[2]) | (std::uint32_t(bgra[1]) << 8) | (std::uint32_t(bgra[0]) << 16);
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
        // Keys are paired by index: with 3 and 5 keys only the first 3 are aligned.
        for (int i = 0; i < std::min(k.Count(), from.Count()); ++i)
            if (k.Position(i) != from.Position(i)) {
                k.SetPosition(i, from.Position(i));
                changed = true;
            }
        if (changed)
            p->RecalcCurves();
    }
}
