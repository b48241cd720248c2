#pragma once
// The background remover's cached colour-difference tables: the BT.601 studio-range Y, Cb and Cr
// differences between a pixel and a key colour in 16.16 fixed point, one table per term.

#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

struct YuvDifference {
    int32_t y, u, v;
};

class CYUVMap : public CPrivateSettings {
public:
    // From a key colour 0x00BBGGRR.
    explicit CYUVMap(uint32_t keyColor);

    uint32_t KeyColor() const { return m_keyColor; }
    YuvDifference Difference(uint8_t r, uint8_t g, uint8_t b) const {
        return {(m_t[0][r] + m_t[1][g] + m_t[2][b]) >> 16,
                (m_t[3][r] + m_t[4][g] + m_t[5][b]) >> 16,
                (m_t[6][r] + m_t[7][g] + m_t[8][b]) >> 16};
    }

private:
    uint32_t m_keyColor;
    int32_t m_t[9][256];
};

} // namespace qc::pixel
